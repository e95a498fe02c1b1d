#!/usr/bin/python3
"""Brivana.exe read from outside, as Windows reads it: the file's headers, its
imports and its resource section.

BRIVANA_EXE names the built executable, BRIVANA_OBJDUMP the cross binutils'
objdump that disassembles it; the stored artwork lies in resources/data and
the manifest in resources/windows of the source tree.
Run with `/usr/bin/python3 test_executable.py`.
"""

import os
import re
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA_DIR = os.path.join(SOURCE_DIR, "resources", "data")
MANIFEST = os.path.join(SOURCE_DIR, "resources", "windows", "brivana.manifest")
EXECUTABLE = os.environ.get("BRIVANA_EXE", os.path.join(SOURCE_DIR, "build", "windows", "Brivana.exe"))
OBJDUMP = os.environ.get("BRIVANA_OBJDUMP", "i686-w64-mingw32-objdump")

RT_CURSOR, RT_BITMAP, RT_ICON, RT_RCDATA = 1, 2, 3, 10
RT_GROUP_CURSOR, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 12, 14, 16, 24
ITALIAN = 0x0410  # 1040: primary language 0x10, sublanguage 1 (Italy)
NEUTRAL = 0

# Every resource the executable carries: (type, id, language, stored file).
# The artwork is the stored files as they are; the version record and the
# manifest are checked field by field below.
RESOURCES = [
    (RT_BITMAP, 101, ITALIAN, "bitmap_101.bin"),
    (RT_BITMAP, 102, ITALIAN, "bitmap_102.bin"),
    (RT_GROUP_CURSOR, 101, ITALIAN, "group_cursor_101.bin"),
    (RT_CURSOR, 1, ITALIAN, "cursor_1.bin"),
    (RT_GROUP_ICON, 1, NEUTRAL, "group_icon_1.bin"),
    (RT_ICON, 30001, NEUTRAL, "icon_30001.bin"),
    (RT_VERSION, 1, ITALIAN, None),
    # The part of the window's background picture the window shows, ready to draw.
    (RT_RCDATA, 1, ITALIAN, "background_visible.bin"),
    (RT_MANIFEST, 1, NEUTRAL, None),
]

VERSION_STRINGS = [
    ("CompanyName", None),  # ours to choose: any text but an empty one
    ("ProductName", "Brivana"),
    ("FileVersion", "1.00"),
    ("ProductVersion", "1.00"),
    ("InternalName", "Brivana"),
    ("OriginalFilename", "Brivana.exe"),
]

# DLLs every 32-bit Windows has. A build that links its C or C++ runtime
# dynamically imports libstdc++-6.dll, libgcc_s_dw2-1.dll or
# libwinpthread-1.dll instead, which a user's machine lacks.
SYSTEM_DLLS = {
    "kernel32.dll",
    "user32.dll",
    "gdi32.dll",
    "comctl32.dll",
    "comdlg32.dll",
    "ole32.dll",
    "oleaut32.dll",
    "msvcrt.dll",
    "advapi32.dll",
    "shell32.dll",
    "shlwapi.dll",
    "uxtheme.dll",
    "windowscodecs.dll",
    "msimg32.dll",
    "imm32.dll",
    "version.dll",
    "dwmapi.dll",
}

# What the program imports at start: the system loads each of these before
# the first line of the program runs. Anything else (the accessibility
# libraries, say) is looked up when it is first needed.
STARTUP_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll"}

# Functions of the DLLs above that Windows 7 lacks: importing one stops the
# program from loading there at all, so the program looks them up at run time.
NEWER_THAN_WINDOWS_7 = {
    "user32.dll": {
        "GetDpiForWindow",
        "GetDpiForSystem",
        "GetSystemMetricsForDpi",
        "AdjustWindowRectExForDpi",
        "SystemParametersInfoForDpi",
        "EnableNonClientDpiScaling",
        "SetProcessDpiAwarenessContext",
        "SetThreadDpiAwarenessContext",
        "GetThreadDpiAwarenessContext",
        "GetWindowDpiAwarenessContext",
        "GetAwarenessFromDpiAwarenessContext",
        "AreDpiAwarenessContextsEqual",
        "LogicalToPhysicalPointForPerMonitorDPI",
        "PhysicalToLogicalPointForPerMonitorDPI",
    },
    "kernel32.dll": {
        # The DLL search order update (KB2533623)
        "SetDefaultDllDirectories",
        "AddDllDirectory",
        "RemoveDllDirectory",
        # Windows 8 and 10
        "GetSystemTimePreciseAsFileTime",
        "CreateFile2",
        "GetCurrentThreadStackLimits",
        "SetThreadDescription",
        "GetThreadDescription",
    },
}
# DLLs Windows 7 does not have at all (shcore came with Windows 8.1, the
# synchronisation API set with Windows 8).
NOT_IN_WINDOWS_7 = {"shcore.dll", "api-ms-win-core-synch-l1-2-0.dll"}

# Calls that start a thread: the program has one event thread and starts no other.
THREAD_STARTS = {
    "CreateThread", "CreateRemoteThread", "CreateRemoteThreadEx", "_beginthread", "_beginthreadex",
    "QueueUserWorkItem", "CreateThreadpoolWork", "CreateTimerQueueTimer", "RegisterWaitForSingleObject",
}  # fmt: skip

# The C runtimes' SEH frame handlers, which code that registers SEH frames imports.
SEH_HANDLERS = {"_except_handler2", "_except_handler3", "_except_handler4_common", "__C_specific_handler"}

# The DllCharacteristics bits Windows' exploit defences read.
DYNAMIC_BASE, NX_COMPAT, NO_SEH, TERMINAL_SERVER_AWARE = 0x0040, 0x0100, 0x0400, 0x8000

# Looked up at run time, when assistive technology first asks for the window's
# objects: importing them would load them at every start.
LOADED_ON_DEMAND = {"oleacc.dll"}

COMMON_CONTROLS = ("Microsoft.Windows.Common-Controls", "6.0.0.0")
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def stored(name):
    with open(os.path.join(DATA_DIR, name), "rb") as data:
        return data.read()


def read_resources(pe):
    """Every leaf of the resource tree as {(type, id, language): bytes}."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for id_entry in type_entry.directory.entries:
            for language_entry in id_entry.directory.entries:
                data = language_entry.data.struct
                key = (type_entry.id, id_entry.id, language_entry.id)
                found[key] = pe.get_data(data.OffsetToData, data.Size)
    return found


def group_entry_ids(group):
    """The image ids a cursor or icon group lists (GRPICONDIR: 6-byte header, 14-byte entries)."""
    _, _, count = struct.unpack_from("<HHH", group, 0)
    return [struct.unpack_from("<H", group, 6 + 14 * index + 12)[0] for index in range(count)]


class ExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXECUTABLE)
        cls.resources = read_resources(cls.pe)

    def test_is_a_32_bit_gui_program_for_i386(self):
        header, optional = self.pe.FILE_HEADER, self.pe.OPTIONAL_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertEqual(optional.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE, "not PE32")
        self.assertEqual(optional.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertFalse(header.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"])

    def test_is_marked_for_windows_7_terminal_servers_and_exploit_defences(self):
        optional = self.pe.OPTIONAL_HEADER
        for field, major, minor in (
            ("subsystem", optional.MajorSubsystemVersion, optional.MinorSubsystemVersion),
            ("operating system", optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion),
        ):
            with self.subTest(version=field):
                self.assertEqual((major, minor), (6, 1), f"the {field} version is not 6.1, Windows 7")
        for name, bit in (
            ("TERMINAL_SERVER_AWARE", TERMINAL_SERVER_AWARE),
            ("DYNAMIC_BASE", DYNAMIC_BASE),
            ("NX_COMPAT", NX_COMPAT),
            ("NO_SEH", NO_SEH),
        ):
            with self.subTest(flag=name):
                self.assertTrue(optional.DllCharacteristics & bit, f"{name} is not set")

    def test_keeps_its_relocations_so_it_can_load_anywhere(self):
        stripped = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
        self.assertFalse(self.pe.FILE_HEADER.Characteristics & stripped, "relocations stripped")
        blocks = getattr(self.pe, "DIRECTORY_ENTRY_BASERELOC", [])
        self.assertGreater(sum(len(block.entries) for block in blocks), 0, "no base relocations")

    def test_no_code_sets_up_an_seh_handler(self):
        # NO_SEH is true only while nothing writes the head of the thread's
        # handler chain, fs:[0], and no handler of the C runtime's is called
        # from here; reading fs:[0] (or fs:[0x18], the thread block) is fine.
        names = {name for functions in self.imported().values() for name in functions}
        self.assertEqual(names & SEH_HANDLERS, set(), "the program imports an SEH handler")
        listing = subprocess.run(
            [OBJDUMP, "--disassemble", "--section=.text", EXECUTABLE], capture_output=True, text=True, check=True
        ).stdout
        self.assertIn("\tret", listing, "objdump did not disassemble the program")
        writes = [line.strip() for line in listing.splitlines() if re.search(r",%fs:0x0\s*$", line)]
        self.assertEqual(writes, [], "code writes fs:[0], the head of the SEH chain")

    def imported(self):
        """{dll: [function names]} of the import table and the delay-load table."""
        found = {}
        for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
            for entry in getattr(self.pe, table, []):
                names = [item.name.decode() for item in entry.imports if item.name]
                found.setdefault(entry.dll.decode().lower(), []).extend(names)
        return found

    def test_imports_only_system_dlls(self):
        imported = self.imported()
        self.assertIn("kernel32.dll", imported)
        self.assertIn("user32.dll", imported)
        for dll in imported:
            with self.subTest(dll=dll):
                self.assertIn(dll, SYSTEM_DLLS, f"{dll} is not part of Windows")

    def test_loads_only_what_the_first_frame_needs(self):
        self.assertEqual(set(self.imported()), STARTUP_DLLS)

    def test_imports_nothing_newer_than_windows_7(self):
        for dll, functions in self.imported().items():
            with self.subTest(dll=dll):
                self.assertNotIn(dll, NOT_IN_WINDOWS_7, f"{dll} is imported")
                newer = set(functions) & NEWER_THAN_WINDOWS_7.get(dll, set())
                self.assertEqual(newer, set(), f"{dll} functions Windows 7 lacks are imported")

    def test_imports_nothing_that_starts_a_thread(self):
        names = {name for functions in self.imported().values() for name in functions}
        self.assertEqual(names & THREAD_STARTS, set(), "the program could start a thread")

    def test_accessibility_runtime_is_not_imported(self):
        imported = {entry.dll.decode().lower() for entry in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", [])}
        delayed = {entry.dll.decode().lower() for entry in getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])}
        self.assertEqual((imported | delayed) & LOADED_ON_DEMAND, set())

    def test_resources_are_the_stored_files_under_their_types_ids_and_languages(self):
        expected_keys = {(kind, number, language) for kind, number, language, _ in RESOURCES}
        self.assertEqual(set(self.resources), expected_keys)
        for kind, number, language, name in RESOURCES:
            if name is None:
                continue
            with self.subTest(resource=name):
                self.assertEqual(self.resources[(kind, number, language)], stored(name))

    def test_groups_name_images_the_executable_carries(self):
        for group_type, group_id, language, image_type, image_ids in (
            (RT_GROUP_CURSOR, 101, ITALIAN, RT_CURSOR, [1]),
            (RT_GROUP_ICON, 1, NEUTRAL, RT_ICON, [30001]),
        ):
            with self.subTest(group=(group_type, group_id)):
                group = self.resources[(group_type, group_id, language)]
                self.assertEqual(group_entry_ids(group), image_ids)
                for image_id in image_ids:
                    self.assertIn((image_type, image_id, language), self.resources)

    def test_version_record(self):
        self.assertEqual(len(self.pe.VS_FIXEDFILEINFO), 1)
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        one_zero_zero_zero = (0x00010000, 0x00000000)  # 1.0.0.0 as its two 32-bit halves
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), one_zero_zero_zero)
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), one_zero_zero_zero)
        self.assertEqual(fixed.FileType, 1, "file type is not VFT_APP")
        self.assertEqual(fixed.FileFlags & fixed.FileFlagsMask, 0, "a debug, pre-release or patched build")

        string_tables, translations = [], []
        for block in self.pe.FileInfo[0]:
            if block.Key == b"StringFileInfo":
                string_tables.extend(block.StringTable)
            elif block.Key == b"VarFileInfo":
                translations.extend(var.entry.get(b"Translation") for var in block.Var)
        self.assertEqual(translations, ["0x0410 0x04b0"], "translation is not Italian, Unicode (1200)")
        self.assertEqual([table.LangID for table in string_tables], [b"041004B0"])

        entries = [(key.decode(), value.decode()) for key, value in string_tables[0].entries.items()]
        self.assertEqual([key for key, _ in entries], [key for key, _ in VERSION_STRINGS])
        for (key, value), (_, expected) in zip(entries, VERSION_STRINGS):
            with self.subTest(key=key):
                if expected is None:
                    self.assertTrue(value.strip(), f"{key} is empty")
                else:
                    self.assertEqual(value, expected)

    def test_manifest_asks_for_common_controls_6_and_dpi_awareness(self):
        manifest = self.resources[(RT_MANIFEST, 1, NEUTRAL)]
        with open(MANIFEST, "rb") as source:
            self.assertEqual(manifest, source.read())
        root = ElementTree.fromstring(manifest)
        dependencies = [
            (identity.get("name"), identity.get("version"))
            for identity in root.findall(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
        ]
        self.assertIn(COMMON_CONTROLS, dependencies)
        # Per monitor (v2, else v1) where the system knows it, the system's dpi on Windows 7 and 8.
        dpi_aware = [element.text for element in root.iter() if element.tag.endswith("}dpiAware")]
        self.assertEqual(dpi_aware, ["true/pm"])
        dpi_awareness = [element.text for element in root.iter() if element.tag.endswith("}dpiAwareness")]
        self.assertEqual(dpi_awareness, ["PerMonitorV2, PerMonitor"])
        supported = [element.get("Id") for element in root.iter() if element.tag.endswith("}supportedOS")]
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", supported, "Windows 10 and 11 are not listed")

    def test_manifest_runs_the_program_with_its_users_rights(self):
        root = ElementTree.fromstring(self.resources[(RT_MANIFEST, 1, NEUTRAL)])
        levels = root.findall(
            f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel"
        )
        self.assertEqual(
            [(level.get("level"), level.get("uiAccess")) for level in levels],
            [("asInvoker", "false")],
            "without requestedExecutionLevel a 32-bit program runs under UAC's file and registry virtualisation",
        )


if __name__ == "__main__":
    unittest.main(verbosity=2)
