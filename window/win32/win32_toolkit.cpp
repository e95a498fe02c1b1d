#include "window/win32/win32_toolkit.h"

#include "resources/resources.h"
#include "window/win32/background_picture.h"
#include "window/win32/fonts.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace brivana::window::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"BrivanaForm";
constexpr wchar_t kPanelClass[] = L"BrivanaPanel";

// A caption, a system menu with its close button, and a fixed size: neither
// a sizing border nor minimise and maximise buttons.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// The dialog manager (Tab between the lists) looks into the form's children.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

constexpr DWORD kListStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
// Never shown and outside the keyboard order, so it takes no input.
constexpr DWORD kButtonStyle = WS_CHILD | BS_PUSHBUTTON;
constexpr DWORD kPanelStyle = WS_CHILD | WS_CLIPSIBLINGS;

// Room for this many entries is asked for when a drop-down list opens (the
// classic default); common controls 6 may show more by its own minimum.
constexpr int kListVisibleEntries = 8;

// Control ids of the element windows; clear of IDOK and IDCANCEL, which the
// dialog manager sends for Enter and Escape.
constexpr int kFirstControlId = 1000;

int controlId(ElementId id) {
    return kFirstControlId + static_cast<int>(id);
}

bool isOwnWindow(ElementKind kind) {
    return kind == ElementKind::Panel || kind == ElementKind::DropDownList ||
           kind == ElementKind::PushButton;
}

// The top-left corner of a window of `size` centred on the work area.
POINT centredOnWorkArea(SIZE size) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left + (work.right - work.left - size.cx) / 2,
            work.top + (work.bottom - work.top - size.cy) / 2};
}

bool sameFont(const FontSpec& a, const FontSpec& b) {
    return a.points == b.points && a.bold == b.bold;
}

// A text a window copies out on request: `length` characters, copied by
// `copy` into a buffer with room for the terminating null.
template <class Copy> std::wstring copiedText(int length, const Copy& copy) {
    if (length < 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = copy(text.data(), text.size());
    text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
    return text;
}

std::wstring windowText(HWND window) {
    return copiedText(static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)),
                      [window](wchar_t* buffer, std::size_t size) {
                          return static_cast<int>(SendMessageW(window, WM_GETTEXT, size,
                                                               reinterpret_cast<LPARAM>(buffer)));
                      });
}

std::wstring listEntryText(HWND list, int index) {
    return copiedText(static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, index, 0)),
                      [list, index](wchar_t* buffer, std::size_t) {
                          return static_cast<int>(SendMessageW(list, CB_GETLBTEXT, index,
                                                               reinterpret_cast<LPARAM>(buffer)));
                      });
}

Win32Toolkit* toolkitOf(HWND window) {
    return reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Remembers the toolkit handed to CreateWindowExW on the window itself.
Win32Toolkit* attachToolkit(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return toolkitOf(window);
}

} // namespace

// ---- Creation ---------------------------------------------------------------

namespace {

// The step a test has made fail, in every toolkit; none in the program.
std::optional<CreationStep> failingStepForTests;

// Whether the system call that makes `step`'s objects is to fail as if the
// system had refused it, for a test; never in the program.
bool refusedForTests(CreationStep step) {
    return failingStepForTests == step;
}

} // namespace

void Win32Toolkit::failStepForTests(std::optional<CreationStep> step) {
    failingStepForTests = step;
}

// The steps in order; the first that fails ends the creation, releases what
// the earlier ones made and leaves the user's message in creationFailure().
// The window is first laid out at the system's dpi; where the monitor it
// opens on has a scale of its own, it is laid out again at that one.
Win32Toolkit::Win32Toolkit(HINSTANCE module, ColourModeQuery colourMode,
                           const DpiFunctions& dpiFunctions)
    : module_(module), dpi_(systemDpi()), colourModeQuery_(colourMode), colourMode_(colourMode()),
      background_(loadVisibleBackground(module)) {
    struct Step {
        bool (Win32Toolkit::*make)();
        const wchar_t* failure;
    };
    static constexpr Step kSteps[] = {
        {&Win32Toolkit::createFonts,
         L"Impossibile avviare Brivana: non \u00e8 stato possibile creare i caratteri del testo."},
        {&Win32Toolkit::registerClasses,
         L"Impossibile avviare Brivana: non \u00e8 stato possibile preparare la finestra."},
        {&Win32Toolkit::createForm,
         L"Impossibile avviare Brivana: non \u00e8 stato possibile creare la finestra."},
        {&Win32Toolkit::createElementWindows,
         L"Impossibile avviare Brivana: non \u00e8 stato possibile creare gli elenchi e gli altri "
         L"controlli della finestra."},
    };
    // The window can do without these: a white ground, the system's icon.
    background_.setDpi(dpi_);
    loadProgramIcons();
    setStartingTexts();
    for (const Step& step : kSteps) {
        if (!(this->*step.make)()) {
            creationFailure_ = step.failure;
            release();
            return;
        }
    }
    followMonitorDpi(dpiFunctions);
}

void Win32Toolkit::setStartingTexts() {
    for (const ElementSpec& spec : kLayout) {
        if (spec.kind == ElementKind::Label) {
            labelTexts_[spec.id] = toWide(spec.look.text);
        }
    }
}

bool Win32Toolkit::createFonts() {
    fonts_ = makeFonts(dpi_);
    return std::ranges::all_of(fonts_,
                               [](const LoadedFont& loaded) { return loaded.font != nullptr; });
}

// The window's font and every other size and weight the layout names, each
// made once, at `dpi`; a font the system cannot make is null.
std::vector<Win32Toolkit::LoadedFont> Win32Toolkit::makeFonts(int dpi) {
    const auto make = [dpi](const FontSpec& spec) {
        return refusedForTests(CreationStep::Fonts) ? nullptr : createLayoutFont(spec, dpi);
    };
    std::vector<LoadedFont> fonts;
    fonts.push_back({kForm.font, make(kForm.font)});
    for (const ElementSpec& spec : kLayout) {
        const auto wanted = spec.look.font;
        if (wanted && std::ranges::none_of(fonts, [&](const LoadedFont& loaded) {
                return sameFont(loaded.spec, *wanted);
            })) {
            fonts.push_back({*wanted, make(*wanted)});
        }
    }
    return fonts;
}

// The icon group at the system's big and small icon sizes for the window's
// dpi. Icons loaded before are replaced, on the window and its class, and
// destroyed once nothing shows them any more.
void Win32Toolkit::loadProgramIcons() {
    const auto load = [this](int widthMetric, int heightMetric) {
        return static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(resources::kProgramIconId),
                                             IMAGE_ICON, systemMetric(widthMetric, dpi_),
                                             systemMetric(heightMetric, dpi_), 0));
    };
    const HICON previousBig = std::exchange(bigIcon_, load(SM_CXICON, SM_CYICON));
    const HICON previousSmall = std::exchange(smallIcon_, load(SM_CXSMICON, SM_CYSMICON));
    if (form_) {
        SendMessageW(form_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
        SendMessageW(form_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
        SetClassLongPtrW(form_, GCLP_HICON, reinterpret_cast<LONG_PTR>(bigIcon_));
        SetClassLongPtrW(form_, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(smallIcon_));
    }
    for (const HICON previous : {previousBig, previousSmall}) {
        if (previous) {
            DestroyIcon(previous);
        }
    }
}

Win32Toolkit::~Win32Toolkit() {
    release();
}

// Takes down the window with its element windows and releases everything
// the creation made; safe after a creation that stopped half-way.
void Win32Toolkit::release() {
    tearingDown_ = true;
    if (form_) {
        DestroyWindow(form_);
    }
    customCursor_.reset();
    UnregisterClassW(kFormClass, module_);
    UnregisterClassW(kPanelClass, module_);
    if (bigIcon_) {
        DestroyIcon(std::exchange(bigIcon_, nullptr));
    }
    if (smallIcon_) {
        DestroyIcon(std::exchange(smallIcon_, nullptr));
    }
    fonts_.clear();
    background_ = Background(nullptr);
}

bool Win32Toolkit::registerClasses() {
    // No CS_DBLCLKS: the second click of a double click arrives as an
    // ordinary press, so every click on the confirm label confirms. No class
    // cursor: the form answers WM_SETCURSOR itself.
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = formProcedure;
    form.hInstance = module_;
    form.hIcon = bigIcon_;
    form.hIconSm = smallIcon_;
    form.lpszClassName = kFormClass;

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = panelProcedure;
    panel.hInstance = module_;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    return !refusedForTests(CreationStep::WindowClasses) && RegisterClassExW(&form) != 0 &&
           RegisterClassExW(&panel) != 0;
}

// The client area has the layout's size at the screen's dpi; the frame is
// the system's. The window is centred on the work area.
bool Win32Toolkit::createForm() {
    const RECT frame = frameAround(clientSize(), kFormStyle, kFormExStyle, dpi_);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    const POINT place = centredOnWorkArea(size);
    if (!refusedForTests(CreationStep::Form)) {
        form_ =
            CreateWindowExW(kFormExStyle, kFormClass, toWide(kForm.title).c_str(), kFormStyle,
                            place.x, place.y, size.cx, size.cy, nullptr, nullptr, module_, this);
    }
    return form_ != nullptr;
}

// The element windows in keyboard order, so that the dialog manager's Tab
// follows it; the panel is then raised above the others, as it lies above
// them in the stacking order. The lists are the common controls' combo boxes.
bool Win32Toolkit::createElementWindows() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    if (!InitCommonControlsEx(&controls)) {
        return false;
    }
    std::vector<const ElementSpec*> ownWindows;
    for (const ElementSpec& spec : kLayout) {
        if (!spec.parent && isOwnWindow(spec.kind)) {
            ownWindows.push_back(&spec);
        }
    }
    std::ranges::sort(ownWindows, {}, &ElementSpec::tabIndex);
    for (const ElementSpec* spec : ownWindows) {
        const HWND created = refusedForTests(CreationStep::ElementWindows)
                                 ? nullptr
                                 : createElementWindow(*spec, form_);
        if (!created) {
            return false;
        }
        windows_[spec->id] = created;
        if (spec->kind == ElementKind::DropDownList) {
            accessibility_.attachList(spec->id);
        }
    }
    for (const ElementSpec* spec : ownWindows) {
        if (spec->kind == ElementKind::Panel) {
            SetWindowPos(windows_[spec->id], HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        if (!focusBeforeDeactivation_ && spec->kind == ElementKind::DropDownList) {
            focusBeforeDeactivation_ = windows_[spec->id];
        }
    }
    return true;
}

// Created empty and then placed, as a change of dpi places it again.
HWND Win32Toolkit::createElementWindow(const ElementSpec& spec, HWND parent) {
    const std::wstring text = toWide(spec.look.text);
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(spec.id)));
    const DWORD shown = spec.look.hiddenAtStart ? 0 : WS_VISIBLE;
    HWND created = nullptr;
    switch (spec.kind) {
    case ElementKind::DropDownList:
        created = CreateWindowExW(0, WC_COMBOBOXW, L"", kListStyle, 0, 0, 0, 0, parent, menu,
                                  module_, nullptr);
        // Nothing drawn while the load action fills it: each entry added to a
        // list that may draw costs some twenty times as much. start() turns
        // drawing back on before the window shows.
        SendMessageW(created, WM_SETREDRAW, FALSE, 0);
        SetWindowTextW(created, text.c_str());
        break;
    case ElementKind::PushButton:
        created = CreateWindowExW(0, WC_BUTTONW, text.c_str(), kButtonStyle | shown, 0, 0, 0, 0,
                                  parent, menu, module_, nullptr);
        break;
    case ElementKind::Panel:
        created = CreateWindowExW(0, kPanelClass, text.c_str(), kPanelStyle | shown, 0, 0, 0, 0,
                                  parent, menu, module_, this);
        break;
    default:
        break;
    }
    if (created) {
        placeElementWindow(created, spec);
    }
    return created;
}

// The element window's place and font at the window's dpi. A list's window
// is as high as its open list; its closed height is fitted once the font is
// set.
void Win32Toolkit::placeElementWindow(HWND window, const ElementSpec& spec) {
    const RECT place = pixelRect(spec);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    const bool list = spec.kind == ElementKind::DropDownList;
    if (spec.kind != ElementKind::Panel) {
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font(spec.look.font)), FALSE);
    }
    SetWindowPos(window, nullptr, place.left, place.top, width,
                 list ? height * (kListVisibleEntries + 1) : height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (list) {
        fitListHeight(window, height);
    }
}

// A drop-down combo box is as high as its edit field, which follows the
// font; the field is made as high as the layout asks. The height a system
// reports for the field is not always the one it was given (Wine adds its
// margin), so the field is corrected by what the box's height shows.
void Win32Toolkit::fitListHeight(HWND list, int height) {
    const auto closedHeight = [list] {
        RECT closed{};
        GetWindowRect(list, &closed);
        return static_cast<int>(closed.bottom - closed.top);
    };
    auto field = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int attempt = 0; attempt < 3 && field > 0; ++attempt) {
        const int missing = height - closedHeight();
        if (missing == 0) {
            break;
        }
        field += missing;
        SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), field);
    }
}

// ---- Dpi and colours ----------------------------------------------------------

// Lays the new window out again, still centred, where the monitor it opens on
// has a dpi other than the system's.
void Win32Toolkit::followMonitorDpi(const DpiFunctions& functions) {
    if (!form_) {
        return;
    }
    const int monitorDpi = windowDpi(form_, functions);
    if (monitorDpi == dpi_) {
        return;
    }
    applyDpi(monitorDpi, nullptr);
    RECT frame{};
    GetWindowRect(form_, &frame);
    const POINT place = centredOnWorkArea({frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(form_, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Everything measured in pixels follows the new dpi: fonts, the element
// windows, the background, the title bar's icons and the hand cursor; then
// the window takes the place the system suggests, with its client area at
// the layout's size.
void Win32Toolkit::applyDpi(int dpi, const RECT* suggested) {
    dpi_ = dpi;
    // The controls hold the old fonts until they are given the new ones.
    const std::vector<LoadedFont> previousFonts = std::exchange(fonts_, makeFonts(dpi));
    background_.setDpi(dpi);
    loadProgramIcons();
    for (const ElementSpec& spec : kLayout) {
        if (const HWND window = spec.parent ? nullptr : elementWindow(spec.id)) {
            placeElementWindow(window, spec);
        }
    }
    if (const auto* cursor = dynamic_cast<const Win32Cursor*>(customCursor_.get())) {
        setCustomCursor(loadCursor(cursor->id()));
    }
    if (suggested) {
        SetWindowPos(form_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fitClientSize();
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
}

// The frame is the system's, and a suggested rectangle may be a pixel off
// the layout's client size after rounding: the window is made as much larger
// or smaller as its client area differs, its top-left corner kept.
void Win32Toolkit::fitClientSize() {
    RECT client{};
    RECT frame{};
    GetClientRect(form_, &client);
    GetWindowRect(form_, &frame);
    const SIZE wanted = clientSize();
    const int wider = wanted.cx - client.right;
    const int higher = wanted.cy - client.bottom;
    if (wider != 0 || higher != 0) {
        SetWindowPos(form_, nullptr, 0, 0, frame.right - frame.left + wider,
                     frame.bottom - frame.top + higher, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Asks again whether high contrast is on; repaints when it changed or when
// `repaint` says the system's colours did.
void Win32Toolkit::updateColourMode(bool repaint) {
    const ColourMode mode = colourModeQuery_();
    if (mode == colourMode_ && !repaint) {
        return;
    }
    colourMode_ = mode;
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The lists and the button are the system's controls; a change of the
// system's colours reaches them only through their parent.
void Win32Toolkit::forwardToElementWindows(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const auto& [id, window] : windows_) {
        const ElementSpec* spec = findElement(id);
        if (spec && spec->kind != ElementKind::Panel) {
            SendMessageW(window, message, wParam, lParam);
        }
    }
}

HFONT Win32Toolkit::font(std::optional<FontSpec> spec) const {
    const FontSpec wanted = spec.value_or(kForm.font);
    for (const LoadedFont& loaded : fonts_) {
        if (sameFont(loaded.spec, wanted)) {
            return loaded.font.get();
        }
    }
    return fonts_.front().font.get();
}

RECT Win32Toolkit::pixelRect(const ElementSpec& spec) const {
    const PixelRect pixels = toPixels(spec.rect, dpi_);
    return {pixels.left, pixels.top, pixels.left + pixels.width, pixels.top + pixels.height};
}

SIZE Win32Toolkit::clientSize() const {
    return {twipsToPixels(kForm.clientWidth, dpi_), twipsToPixels(kForm.clientHeight, dpi_)};
}

std::optional<COLORREF> Win32Toolkit::colour(ElementId element, DrawnPart part) const {
    const auto chosen = schemeColour(element, part, colourMode_);
    return chosen ? std::optional(toColorRef(*chosen)) : std::nullopt;
}

// The element whose window `window` is; null for the form and for windows
// not made from the layout.
const ElementSpec* Win32Toolkit::elementOfWindow(HWND window) const {
    const auto found = std::ranges::find_if(
        windows_, [window](const auto& entry) { return entry.second == window; });
    return found == windows_.end() ? nullptr : findElement(found->first);
}

HWND Win32Toolkit::elementWindow(ElementId id) const {
    if (id == ElementId::Form1) {
        return form_;
    }
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second;
}

void Win32Toolkit::invalidateElement(ElementId id) {
    const ElementSpec* spec = findElement(id);
    if (!spec) {
        return;
    }
    // After the window is gone (closed while a message box was open) there
    // is nothing to repaint; a null window would mean the whole desktop.
    const HWND surface = spec->parent ? elementWindow(*spec->parent) : form_;
    if (!surface) {
        return;
    }
    const RECT place = pixelRect(*spec);
    InvalidateRect(surface, &place, FALSE);
}

// ---- Start and message loop ---------------------------------------------------

void Win32Toolkit::start(ToolkitEvents& events) {
    events_ = &events;
    events.load();
    for (const auto& [id, window] : windows_) {
        if (findElement(id)->kind == ElementKind::DropDownList) {
            SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        }
    }
    ShowWindow(form_, SW_SHOWNORMAL);
    UpdateWindow(form_);
    if (focusBeforeDeactivation_) {
        SetFocus(focusBeforeDeactivation_);
    }
}

int Win32Toolkit::run() {
    MSG message{};
    BOOL received = FALSE;
    while ((received = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (received == -1) {
            return 1;
        }
        // The dialog manager moves the focus between the lists with Tab.
        if (!form_ || !IsDialogMessageW(form_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

// ---- Window procedures --------------------------------------------------------

LRESULT CALLBACK Win32Toolkit::formProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    Win32Toolkit* toolkit = attachToolkit(window, message, lParam);
    if (toolkit && message == WM_NCCREATE) {
        toolkit->form_ = window;
    }
    return toolkit ? toolkit->handleFormMessage(message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Toolkit::panelProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    Win32Toolkit* toolkit = attachToolkit(window, message, lParam);
    return toolkit ? toolkit->handlePanelMessage(window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Toolkit::handleFormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the whole client area is painted in WM_PAINT
    case WM_PAINT:
    case WM_PRINTCLIENT:
        paintFor(form_, message, wParam,
                 [this](HDC dc, const RECT& client) { paintForm(dc, client); });
        return 0;
    case WM_MOUSEMOVE:
        mouseMoved(wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        mousePressed(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        mouseReleased(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        pressedOn_.reset();
        return 0;
    case WM_DPICHANGED:
        applyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETTINGCHANGE:
        updateColourMode(false);
        break;
    case WM_SYSCOLORCHANGE:
        forwardToElementWindows(message, wParam, lParam);
        updateColourMode(true);
        return 0;
    case WM_SETCURSOR:
        // The custom cursor shows over the form's own surface only; the
        // element windows keep their own cursors.
        if (reinterpret_cast<HWND>(wParam) == form_ && LOWORD(lParam) == HTCLIENT) {
            showCurrentCursor();
            return TRUE;
        }
        break;
    case WM_COMMAND:
        // The hidden button's click; Enter and Escape come as IDOK and
        // IDCANCEL from the dialog manager and do nothing.
        if (LOWORD(wParam) == controlId(ElementId::Command1) && HIWORD(wParam) == BN_CLICKED &&
            events_) {
            events_->click(ElementId::Command1);
        }
        // A list that takes the focus has its whole text selected, ready to be
        // typed over; one that loses it shows its text unselected, as an edit
        // field does (Wine's combo box keeps the highlight otherwise).
        if (HIWORD(wParam) == CBN_SETFOCUS || HIWORD(wParam) == CBN_KILLFOCUS) {
            const LPARAM selection =
                HIWORD(wParam) == CBN_SETFOCUS ? MAKELPARAM(0, -1) : MAKELPARAM(-1, 0);
            SendMessageW(reinterpret_cast<HWND>(lParam), CB_SETEDITSEL, 0, selection);
        }
        return 0;
    case WM_GETOBJECT:
        if (const LRESULT object = accessibility_.answerSurface(ElementId::Form1, wParam, lParam)) {
            return object;
        }
        break;
    case kAccessiblePressMessage:
        pressedByAssistiveTechnology(wParam);
        return 0;
    case WM_ACTIVATE:
        // Back to the element that had the focus, as a dialog does, rather
        // than to the form itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(form_, focus)) {
                focusBeforeDeactivation_ = focus;
            }
        } else if (focusBeforeDeactivation_ && IsWindow(focusBeforeDeactivation_)) {
            SetFocus(focusBeforeDeactivation_);
        }
        return 0;
    case WM_DESTROY:
        if (!tearingDown_) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_NCDESTROY: {
        const HWND window = std::exchange(form_, nullptr);
        windows_.clear();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(form_, message, wParam, lParam);
}

LRESULT Win32Toolkit::handlePanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    const ElementSpec* spec = elementOfWindow(panel);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (spec) {
            paintFor(panel, message, wParam,
                     [this, spec](HDC dc, const RECT& client) { paintPanel(dc, client, *spec); });
            return 0;
        }
        break;
    case WM_GETOBJECT:
        if (spec) {
            if (const LRESULT object = accessibility_.answerSurface(spec->id, wParam, lParam)) {
                return object;
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(panel, message, wParam, lParam);
}

// ---- Painting -----------------------------------------------------------------

// WM_PAINT paints through a memory bitmap; WM_PRINTCLIENT straight into the
// device context it brings.
void Win32Toolkit::paintFor(HWND window, UINT message, WPARAM wParam,
                            const std::function<void(HDC, const RECT&)>& paint) {
    if (message == WM_PAINT) {
        paintBuffered(window, paint);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    paint(reinterpret_cast<HDC>(wParam), client);
}

// Everything is drawn into a memory bitmap first and copied in one go, so the
// layers (background, rectangles, pictures, texts) never flicker. Where the
// system cannot make the bitmap, they are drawn straight onto the window.
void Win32Toolkit::paintBuffered(HWND window, const std::function<void(HDC, const RECT&)>& paint) {
    PAINTSTRUCT update{};
    const HDC dc = BeginPaint(window, &update);
    RECT client{};
    GetClientRect(window, &client);
    if (client.right > 0 && client.bottom > 0 &&
        !paintThroughBuffer(dc, client, update.rcPaint, paint)) {
        paint(dc, client);
    }
    EndPaint(window, &update);
}

// Paints into a memory bitmap of the client's size and copies `part` of it
// onto `dc`; false when the system could not make the bitmap.
bool Win32Toolkit::paintThroughBuffer(HDC dc, const RECT& client, const RECT& part,
                                      const std::function<void(HDC, const RECT&)>& paint) {
    if (refusedForTests(CreationStep::PaintBuffer)) {
        return false;
    }
    const MemoryCanvas canvas(dc, client.right, client.bottom);
    if (!canvas) {
        return false;
    }
    paint(canvas.dc(), client);
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, canvas.dc(),
           part.left, part.top, SRCCOPY);
    return true;
}

void Win32Toolkit::paintForm(HDC dc, const RECT& client) const {
    const GdiObject<HBRUSH> ground(CreateSolidBrush(
        colour(ElementId::Form1, DrawnPart::Ground).value_or(GetSysColor(COLOR_WINDOW))));
    FillRect(dc, &client, ground.get());
    if (showsBackgroundPicture(colourMode_)) {
        background_.draw(dc);
    }
    paintElements(dc, std::nullopt);
}

// The system's window colours, an etched frame and the caption over its top
// line, then the panel's own elements.
void Win32Toolkit::paintPanel(HDC dc, const RECT& client, const ElementSpec& panel) const {
    const GdiObject<HBRUSH> ground(
        CreateSolidBrush(colour(panel.id, DrawnPart::Ground).value_or(GetSysColor(COLOR_WINDOW))));
    FillRect(dc, &client, ground.get());
    const Selection captionFont(dc, font(panel.look.font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

    const std::wstring caption = toWide(panel.look.text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    const int padding = 2;
    RECT captionPlace{metrics.tmAveCharWidth, 0, metrics.tmAveCharWidth + extent.cx + 2 * padding,
                      metrics.tmHeight};
    FillRect(dc, &captionPlace, ground.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour(panel.id, DrawnPart::Text).value_or(GetSysColor(COLOR_WINDOWTEXT)));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &captionPlace,
              DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    paintElements(dc, panel.id);
}

// The drawn elements of one surface (the form, or a panel), bottom of the
// stacking order first.
void Win32Toolkit::paintElements(HDC dc, std::optional<ElementId> parent) const {
    for (auto spec = kLayout.rbegin(); spec != kLayout.rend(); ++spec) {
        if (spec->parent != parent) {
            continue;
        }
        switch (spec->kind) {
        case ElementKind::Label:
            paintLabel(dc, *spec);
            break;
        case ElementKind::Rectangle:
            paintRectangle(dc, *spec);
            break;
        case ElementKind::PictureArea:
            paintPicture(dc, *spec);
            break;
        default:
            break;
        }
    }
}

void Win32Toolkit::paintLabel(HDC dc, const ElementSpec& spec) const {
    const auto text = labelTexts_.find(spec.id);
    if (text == labelTexts_.end() || text->second.empty()) {
        return;
    }
    RECT place = pixelRect(spec);
    const Selection selected(dc, font(spec.look.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour(spec.id, DrawnPart::Text).value_or(GetSysColor(COLOR_BTNTEXT)));
    const UINT alignment = spec.look.alignment == TextAlignment::Centre ? DT_CENTER : DT_LEFT;
    DrawTextW(dc, text->second.c_str(), static_cast<int>(text->second.size()), &place,
              alignment | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}

// An optional solid fill and a thin outline just inside the edges: one
// pixel wide at 96 dpi, as much wider as the window is scaled, rounded.
void Win32Toolkit::paintRectangle(HDC dc, const ElementSpec& spec) const {
    const RECT place = pixelRect(spec);
    if (const auto fill = colour(spec.id, DrawnPart::Fill)) {
        const GdiObject<HBRUSH> brush(CreateSolidBrush(*fill));
        FillRect(dc, &place, brush.get());
    }
    if (const auto outline = colour(spec.id, DrawnPart::Outline)) {
        const GdiObject<HBRUSH> brush(CreateSolidBrush(*outline));
        RECT ring = place;
        for (int width = outlineWidth(); width > 0 && !IsRectEmpty(&ring); --width) {
            FrameRect(dc, &ring, brush.get());
            InflateRect(&ring, -1, -1);
        }
    }
}

int Win32Toolkit::outlineWidth() const {
    return std::max(1, scaleFromDesign(1, dpi_));
}

// The picture stretched to exactly the area's rectangle.
void Win32Toolkit::paintPicture(HDC dc, const ElementSpec& spec) const {
    const auto shown = pictures_.find(spec.id);
    if (shown == pictures_.end()) {
        return;
    }
    const auto* picture = dynamic_cast<const Win32Picture*>(shown->second.get());
    BITMAP size{};
    if (!picture || !GetObjectW(picture->bitmap(), sizeof size, &size)) {
        return;
    }
    const RECT place = pixelRect(spec);
    const HDC source = CreateCompatibleDC(dc);
    {
        const Selection selected(source, picture->bitmap());
        const int previousMode = SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SetStretchBltMode(dc, previousMode);
    }
    DeleteDC(source);
}

// ---- Mouse --------------------------------------------------------------------

// The system repeats WM_MOUSEMOVE when windows change under a still pointer;
// only real movements are reported.
void Win32Toolkit::mouseMoved(WPARAM keys, int x, int y) {
    if (lastMovePosition_ && lastMovePosition_->x == x && lastMovePosition_->y == y) {
        return;
    }
    lastMovePosition_ = POINT{x, y};
    const auto target = windowMouseTarget(x, y, dpi_);
    if (target && events_) {
        events_->mouseMove(*target, describeMove(*target, keys, x, y));
    }
}

// A click is a left press and release over the same element; the pointer is
// captured in between so that the release is seen wherever it happens.
void Win32Toolkit::mousePressed(int x, int y) {
    pressedOn_.reset();
    SetCapture(form_);
    pressedOn_ = windowMouseTarget(x, y, dpi_);
}

void Win32Toolkit::mouseReleased(int x, int y) {
    const auto pressed = std::exchange(pressedOn_, std::nullopt);
    if (GetCapture() == form_) {
        ReleaseCapture();
    }
    if (pressed && pressed == windowMouseTarget(x, y, dpi_) && events_) {
        events_->click(*pressed);
    }
}

MouseMove Win32Toolkit::describeMove(ElementId target, WPARAM keys, int x, int y) const {
    const PointerKeys pointerKeys{
        .left = (keys & MK_LBUTTON) != 0,
        .right = (keys & MK_RBUTTON) != 0,
        .middle = (keys & MK_MBUTTON) != 0,
        .shift = (keys & MK_SHIFT) != 0,
        .control = (keys & MK_CONTROL) != 0,
        .alt = GetKeyState(VK_MENU) < 0,
    };
    return describeMouseMove(target, x, y, dpi_, pointerKeys);
}

bool Win32Toolkit::pointerOverSurface() const {
    POINT pointer{};
    if (!form_ || !GetCursorPos(&pointer) || WindowFromPoint(pointer) != form_) {
        return false;
    }
    ScreenToClient(form_, &pointer);
    RECT client{};
    GetClientRect(form_, &client);
    return PtInRect(&client, pointer) != FALSE;
}

void Win32Toolkit::showCurrentCursor() const {
    const auto* custom = dynamic_cast<const Win32Cursor*>(customCursor_.get());
    SetCursor(custom ? custom->cursor() : LoadCursorW(nullptr, IDC_ARROW));
}

// ---- Assistive technology -----------------------------------------------------

// A press posted by an accessible object is a click on the element. Like a
// click, it does nothing while a message box holds the window disabled.
void Win32Toolkit::pressedByAssistiveTechnology(WPARAM element) {
    const AccessibleSpec* spec = findAccessible(static_cast<ElementId>(element));
    if (spec && spec->role == AccessibleRole::PushButton && events_ && IsWindowEnabled(form_)) {
        events_->click(spec->id);
    }
}

std::wstring Win32Toolkit::labelText(ElementId label) const {
    const auto text = labelTexts_.find(label);
    return text == labelTexts_.end() ? std::wstring() : text->second;
}

std::wstring Win32Toolkit::pictureName(ElementId area) const {
    const auto shown = pictures_.find(area);
    const auto* picture =
        shown == pictures_.end() ? nullptr : dynamic_cast<const Win32Picture*>(shown->second.get());
    return picture ? toWide(resultPictureName(picture->id())) : std::wstring();
}

// ---- Port operations ----------------------------------------------------------

void Win32Toolkit::makeTopmost() {
    SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Toolkit::appendListEntry(ElementId list, std::string_view text) {
    const std::wstring entry = toWide(text);
    SendMessageW(elementWindow(list), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

// Selecting also puts the entry's text back when it was the current entry
// already and the user had typed over it.
void Win32Toolkit::setListIndex(ElementId list, core::SelectionIndex index) {
    const HWND combo = elementWindow(list);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0) {
        return;
    }
    const std::wstring entry = listEntryText(combo, index);
    if (windowText(combo) != entry) {
        SetWindowTextW(combo, entry.c_str());
    }
}

// The entry whose text is exactly the field's text, case included; -1 when
// there is none. The system's own searches ignore case, and its current
// selection does not follow typed text everywhere.
core::SelectionIndex Win32Toolkit::listIndex(ElementId list) const {
    const HWND combo = elementWindow(list);
    const std::wstring text = windowText(combo);
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        if (listEntryText(combo, index) == text) {
            return static_cast<core::SelectionIndex>(index);
        }
    }
    return core::kNoSelection;
}

void Win32Toolkit::setLabelText(ElementId label, std::string_view text) {
    labelTexts_[label] = toWide(text);
    invalidateElement(label);
    accessibility_.textChanged(label);
}

// Showing paints the panel at once, so that it is on screen before a modal
// box takes over.
void Win32Toolkit::setPanelVisible(ElementId panel, bool visible) {
    const HWND window = elementWindow(panel);
    ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
    if (visible) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    accessibility_.panelVisibilityChanged(panel, visible);
}

// A result picture is announced each time it is shown, also when it
// replaces the same picture.
void Win32Toolkit::showPicture(ElementId area, std::unique_ptr<Picture> picture) {
    const auto* shown = dynamic_cast<const Win32Picture*>(picture.get());
    if (!shown) {
        clearPicture(area);
        return;
    }
    const std::wstring announcement = toWide(resultAnnouncement(shown->id()));
    const bool shownBefore = pictures_.contains(area);
    pictures_[area] = std::move(picture);
    invalidateElement(area);
    accessibility_.pictureChanged(area, shownBefore, true);
    accessibility_.announce(announcement);
}

void Win32Toolkit::clearPicture(ElementId area) {
    if (pictures_.erase(area) > 0) {
        invalidateElement(area);
        accessibility_.pictureChanged(area, true, false);
    }
}

MessageBoxAnswer Win32Toolkit::showMessageBox(std::string_view text, std::string_view title) {
    const int answer = MessageBoxW(form_, toWide(text).c_str(), toWide(title).c_str(),
                                   MB_OKCANCEL | MB_DEFBUTTON1);
    return answer == IDOK ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

void showStartFailure(std::wstring_view message) {
    const std::wstring text(message);
    MessageBoxW(nullptr, text.c_str(), toWide(kForm.title).c_str(), MB_OK | MB_ICONERROR);
}

// The new cursor is shown before the one it replaces is destroyed.
void Win32Toolkit::setCustomCursor(std::unique_ptr<Cursor> cursor) {
    if (!dynamic_cast<const Win32Cursor*>(cursor.get())) {
        return;
    }
    const auto previous = std::exchange(customCursor_, std::move(cursor));
    if (pointerOverSurface()) {
        showCurrentCursor();
    }
}

void Win32Toolkit::resetCursor() {
    const auto previous = std::exchange(customCursor_, nullptr);
    if (pointerOverSurface()) {
        showCurrentCursor();
    }
}

std::unique_ptr<Picture> Win32Toolkit::loadBitmap(std::uint16_t id) {
    const HANDLE bitmap =
        LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bitmap) {
        return nullptr;
    }
    return std::make_unique<Win32Picture>(static_cast<HBITMAP>(bitmap), id);
}

// At the system's cursor size for the window's dpi; the 32 x 32 picture is
// stretched to it.
std::unique_ptr<Cursor> Win32Toolkit::loadCursor(std::uint16_t id) {
    const HANDLE cursor =
        LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_CURSOR, systemMetric(SM_CXCURSOR, dpi_),
                   systemMetric(SM_CYCURSOR, dpi_), 0);
    if (!cursor) {
        return nullptr;
    }
    return std::make_unique<Win32Cursor>(static_cast<HCURSOR>(cursor), id);
}

} // namespace brivana::window::win32
