; Brivana's installer for Windows, built with makensis. The build passes:
;   PROGRAM   Brivana.exe to install
;   README    the Italian read-me (LEGGIMI.txt)
;   OUTFILE   the installer to write
;   VERSION   the product version, three numbers (1.0.0)
;   VERSION4  the same with four numbers, for the version record (1.0.0.0)
;   PUBLISHER the publisher shown in the list of installed programs
;   ICON      the program's icon, for the installer and the uninstaller
;   SIGNER    (only when the build signs) the command that signs, in place, the
;             file named after it: run on the uninstaller before it is packed
;             and on the finished installer
;
; It installs for every user of the machine into Program Files, or into the
; folder of a copy already installed, adds a Start-menu entry and registers an
; uninstaller with the system. /S installs (and the uninstaller uninstalls)
; without asking anything.
;
; Neither changes anything while Brivana is open: interactively they ask to
; close it, silently they end with status 2. Both end with status 740
; (ERROR_ELEVATION_REQUIRED) without administrator rights.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
; Installed files take the time they are installed at, rather than the
; installer carrying each file's time from the build: the installer's bytes
; then do not depend on when it was built.
SetDateSave off
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Brivana"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "Disinstalla.exe"
; The class of the program's main window: how an open Brivana is found.
!define WINDOW_CLASS "BrivanaForm"

!define EXIT_CANCELLED 1
!define EXIT_ABORTED 2
!define EXIT_ELEVATION_REQUIRED 740

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
; A reinstall or an upgrade goes into the installed copy's folder, so there is
; never a second copy beside the first.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef SIGNER
    !uninstfinalize '${SIGNER} "%1"' = 0
    !finalize '${SIGNER} "%1"' = 0
!endif

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1040 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1040 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1040 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1040 "FileDescription" "Installazione di ${PRODUCT}"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSION}"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Avvia ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartBrivanaAsTheUser
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

; Ends at once, with an explanation, unless the process has administrator
; rights. Asking for them in the manifest is not enough: where UAC is off, a
; standard user's process runs without them and nothing asks.
!macro REQUIRE_ADMINISTRATOR task
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_OK|MB_ICONSTOP "Per ${task} ${PRODUCT} servono i diritti di amministratore.$\r$\n$\r$\nAccedete a Windows con un account di amministratore, oppure fate clic con il pulsante destro sul programma e scegliete $\"Esegui come amministratore$\"." /SD IDOK
        SetErrorLevel ${EXIT_ELEVATION_REQUIRED}
        Quit
    ${EndIf}
!macroend

; Returns once no Brivana window is open. Interactively it asks to close the
; program until that is done or the user gives up; silently it gives up at
; once. Giving up ends the process with nothing changed.
!macro ENSURE_BRIVANA_IS_CLOSED_FUNCTION prefix task
    Function ${prefix}EnsureBrivanaIsClosed
        ${Do}
            FindWindow $0 "${WINDOW_CLASS}"
            ${If} $0 == 0
                Return
            ${EndIf}
            ${If} ${Silent}
                SetErrorLevel ${EXIT_ABORTED}
                Quit
            ${EndIf}
            ; Above other windows, as Brivana is: the box must not hide behind it.
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION|MB_TOPMOST|MB_SETFOREGROUND "${PRODUCT} è aperto.$\r$\n$\r$\nChiudete ${PRODUCT} e scegliete Riprova per ${task}, oppure Annulla per uscire senza cambiare nulla." IDRETRY retry
            SetErrorLevel ${EXIT_CANCELLED}
            Quit
            retry:
        ${Loop}
    FunctionEnd
!macroend
!insertmacro ENSURE_BRIVANA_IS_CLOSED_FUNCTION "" "continuare l'installazione"
!insertmacro ENSURE_BRIVANA_IS_CLOSED_FUNCTION "un." "continuare la disinstallazione"

Function .onInit
    SetShellVarContext all
    !insertmacro REQUIRE_ADMINISTRATOR "installare"
    Call EnsureBrivanaIsClosed
FunctionEnd

Function un.onInit
    SetShellVarContext all
    !insertmacro REQUIRE_ADMINISTRATOR "disinstallare"
    Call un.EnsureBrivanaIsClosed
FunctionEnd

; The finish page's start. The installer runs with administrator rights and a
; program it started itself would inherit them; the shell's explorer.exe
; instead hands the file to the desktop's own explorer, which runs as the
; signed-in user, so Brivana starts with that user's ordinary rights.
Function StartBrivanaAsTheUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\Brivana.exe"'
FunctionEnd

Section "Brivana"
    ; Again: it may have been opened while the pages were shown.
    Call EnsureBrivanaIsClosed

    SetOutPath "$INSTDIR"
    File "/oname=Brivana.exe" "${PROGRAM}"
    File "/oname=LEGGIMI.txt" "${README}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Brivana.exe"

    ; The entry of "Programs and Features" (and Settings > Apps). The commands
    ; quote the uninstaller's path: Program Files has a space in its name.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brivana.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The installed files' size in KiB, which the list shows.
    ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Ends the uninstaller with nothing more removed when a file cannot be
; deleted: the entry stays, so the uninstall can be run again.
Function un.StopIfNotDeleted
    Exch $0
    ${If} ${FileExists} "$0"
        MessageBox MB_OK|MB_ICONSTOP "Impossibile rimuovere $0.$\r$\n$\r$\nChiudete i programmi che lo usano e disinstallate ${PRODUCT} di nuovo." /SD IDOK
        SetErrorLevel ${EXIT_ABORTED}
        Quit
    ${EndIf}
    Pop $0
FunctionEnd

!macro DELETE_OR_STOP path
    Delete "${path}"
    Push "${path}"
    Call un.StopIfNotDeleted
!macroend

; Removes exactly what the installer put in place, the program first and the
; uninstaller last, and the entry only once they have all gone. The folder
; goes only when it is left empty, so nothing a user saved there is lost.
Section "Uninstall"
    Call un.EnsureBrivanaIsClosed

    !insertmacro DELETE_OR_STOP "$INSTDIR\Brivana.exe"
    !insertmacro DELETE_OR_STOP "$SMPROGRAMS\${PRODUCT}.lnk"
    !insertmacro DELETE_OR_STOP "$INSTDIR\LEGGIMI.txt"
    ; The uninstaller normally runs as a copy of itself elsewhere. Run in its
    ; own folder (_?=, to wait for it and learn its exit status) it cannot
    ; delete itself: whoever ran it so deletes it afterwards.
    ${If} "$EXEDIR" != "$INSTDIR"
        !insertmacro DELETE_OR_STOP "$INSTDIR\${UNINSTALLER}"
    ${EndIf}
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
