/*
 * Runs the window toolkit in a browser. Each operation calls a function of the page script through
 * EM_JS, naming elements by domId and passing texts as UTF-8, and the page calls back through the
 * exported brivana_click and brivana_pointer. start registers click listeners and runs the load
 * action, and only then stores the event sink and tells the page it is ready. The toolkit mirrors
 * each list's entries so it can map a field's text back to an index. It owns the shown pictures
 * and cursor, and keeps one page file per cursor resource until it is destroyed.
 */
#include "window/web/web_toolkit.h"

#include "resources/resources.h"
#include "window/accessibility.h"
#include "window/web/page/page_markup.h"
#include "window/web/page/resource_files.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

// The page's side of each operation is a function of the page script's
// BrivanaPage object (page_script.js). Texts travel as UTF-8.
// clang-format off
EM_JS(void, page_take_over, (int designWidth), { BrivanaPage.takeOver(designWidth); });
EM_JS(void, page_ready, (), { BrivanaPage.ready(); });
EM_JS(void, page_listen_for_clicks, (const char* id, int element), {
    BrivanaPage.listenForClicks(UTF8ToString(id), element);
});
EM_JS(void, page_append_entry, (const char* list, const char* entryId, const char* text), {
    BrivanaPage.appendEntry(UTF8ToString(list), UTF8ToString(entryId), UTF8ToString(text));
});
EM_JS(void, page_show_entry, (const char* list, int index, const char* text), {
    BrivanaPage.showEntry(UTF8ToString(list), index, UTF8ToString(text));
});
// The page's text is copied into a malloc'd UTF-8 buffer that the caller must release with
// std::free, as listIndex does.
EM_JS(char*, page_field_text, (const char* id), {
    const text = BrivanaPage.fieldText(UTF8ToString(id));
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});
EM_JS(void, page_focus, (const char* id), { BrivanaPage.focus(UTF8ToString(id)); });
EM_JS(void, page_set_text, (const char* id, const char* text), {
    BrivanaPage.setText(UTF8ToString(id), UTF8ToString(text));
});
EM_JS(void, page_set_visible, (const char* id, int visible), {
    BrivanaPage.setVisible(UTF8ToString(id), visible !== 0);
});
// HEAPU8.slice copies the bytes, so the page file no longer depends on the C++ buffer after the
// call.
EM_JS(int, page_make_file, (const void* bytes, int size, const char* type), {
    return BrivanaPage.makeFile(HEAPU8.slice(bytes, bytes + size), UTF8ToString(type));
});
EM_JS(void, page_drop_file, (int file), { BrivanaPage.dropFile(file); });
EM_JS(void, page_show_picture, (const char* area, int file, const char* name), {
    BrivanaPage.showPicture(UTF8ToString(area), file, UTF8ToString(name));
});
EM_JS(void, page_clear_picture, (const char* area), {
    BrivanaPage.clearPicture(UTF8ToString(area));
});
EM_JS(void, page_set_cursor, (int file, int hotspotX, int hotspotY), {
    BrivanaPage.setCursor(file, hotspotX, hotspotY);
});
EM_JS(void, page_reset_cursor, (), { BrivanaPage.resetCursor(); });
// Resolves when the modal box closes: 1 for OK, 0 for Annulla, Escape or a close.
EM_ASYNC_JS(int, page_message_box, (const char* text, const char* title), {
    return await BrivanaPage.messageBox(UTF8ToString(text), UTF8ToString(title));
});
// clang-format on

namespace brivana::window::web {

namespace {

// Set by the constructor and cleared by the destructor; the exported entry points reach the
// toolkit through it and do nothing while it is null.
WebToolkit* theToolkit = nullptr;

std::string idOf(ElementId element) {
    return std::string(domId(element));
}

// A page file (a blob URL) made from bytes, dropped with its owner.
class PageFile {
public:
    // Makes the page file in the constructor and drops it in the destructor; copying is deleted so
    // that each handle is dropped once.
    PageFile(const std::vector<std::byte>& bytes, const char* type)
        : handle_(page_make_file(bytes.data(), static_cast<int>(bytes.size()), type)) {}
    ~PageFile() { page_drop_file(handle_); }
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    int handle() const { return handle_; }

private:
    int handle_;
};

// A bitmap from loadBitmap: its page file lives as long as the picture, so until showPicture
// replaces it in pictures_ or clearPicture erases it.
class WebPicture final : public Picture {
public:
    WebPicture(const std::vector<std::byte>& bitmap, std::string_view name)
        : file(bitmap, "image/bmp"), name(name) {}
    PageFile file;
    std::string name; // its text alternative
};

// Holds a handle from cursorFiles_ without owning it; every WebCursor for the same id shares that
// one file.
class WebCursor final : public Cursor {
public:
    WebCursor(int file, int hotspotX, int hotspotY)
        : file(file), hotspotX(hotspotX), hotspotY(hotspotY) {}
    int file;
    int hotspotX;
    int hotspotY;
};

} // namespace

WebToolkit::WebToolkit() {
    theToolkit = this;
}

// Cursor files are dropped only here, since the WebCursors that use them do not own them.
WebToolkit::~WebToolkit() {
    theToolkit = nullptr;
    for (const auto& [id, file] : cursorFiles_) {
        page_drop_file(file.handle);
    }
}

void WebToolkit::start(ToolkitEvents& events) {
    // The design width in pixels: the form's client width in twips converted at 96 dpi.
    page_take_over(twipsToPixels(kForm.clientWidth, kDesignDpi));
    for (const ElementSpec& spec : kLayout) {
        // Labels and push buttons get click listeners, each carrying its ElementId as an int,
        // which brivana_click casts back.
        if (spec.kind == ElementKind::Label || spec.kind == ElementKind::PushButton) {
            page_listen_for_clicks(idOf(spec.id).c_str(), static_cast<int>(spec.id));
        }
    }
    events.load();
    // events_ is stored only after the load action has run, and page_ready comes last.
    events_ = &events;
    page_ready();
}

void WebToolkit::deliverClick(ElementId element) {
    if (!acceptsEvents()) {
        return;
    }
    events_->click(element);
    finishEvent();
}

void WebToolkit::deliverPointer(double x, double y, const PointerKeys& keys) {
    if (!acceptsEvents()) {
        return;
    }
    // Coordinates are truncated toward zero; a point over no mouse target sends no move, but still
    // ends the event.
    const int pixelX = static_cast<int>(x);
    const int pixelY = static_cast<int>(y);
    if (const auto target = windowMouseTarget(pixelX, pixelY, kDesignDpi)) {
        events_->mouseMove(*target, describeMouseMove(*target, pixelX, pixelY, kDesignDpi, keys));
    }
    finishEvent();
}

// Clears the focus request left by a message box, so focus moves only to a list whose index is set
// later in the same event.
void WebToolkit::finishEvent() {
    focusNextResetList_ = false;
}

void WebToolkit::makeTopmost() {
    // A page cannot stay above other windows; the form is centred instead.
}

// The entry id uses the count before the append, numbering entries 0, 1, 2 and so on; the mirror
// is what listIndex and setListIndex read.
void WebToolkit::appendListEntry(ElementId list, std::string_view text) {
    std::vector<std::string>& entries = listEntries_[list];
    const std::string entry(text);
    page_append_entry(idOf(list).c_str(),
                      listEntryId(list, static_cast<int>(entries.size())).c_str(), entry.c_str());
    entries.push_back(entry);
}

void WebToolkit::setListIndex(ElementId list, core::SelectionIndex index) {
    // A list that was never appended to gets an empty mirror here, so any index on it shows as no
    // entry.
    const std::vector<std::string>& entries = listEntries_[list];
    const bool isEntry = index >= 0 && index < static_cast<int>(entries.size());
    const std::string text = isEntry ? entries[static_cast<std::size_t>(index)] : std::string();
    // An index outside 0 to size − 1, such as -1, sends -1 with an empty text.
    page_show_entry(idOf(list).c_str(), isEntry ? index : -1, text.c_str());
    if (focusNextResetList_) {
        page_focus(idOf(list).c_str());
        focusNextResetList_ = false;
    }
}

// The entry whose text is exactly the field's text, case included; -1 while
// the text is no entry's text.
core::SelectionIndex WebToolkit::listIndex(ElementId list) const {
    char* shown = page_field_text(idOf(list).c_str());
    const std::string text = shown;
    // The text is copied and the buffer freed before any early return.
    std::free(shown);
    const auto found = listEntries_.find(list);
    if (found == listEntries_.end()) {
        return core::kNoSelection;
    }
    const auto& entries = found->second;
    // Matching is exact: "gennaio" in lower case is no entry and gives kNoSelection; with
    // duplicate entries the first one wins.
    const auto entry = std::find(entries.begin(), entries.end(), text);
    return entry == entries.end() ? core::kNoSelection
                                  : static_cast<core::SelectionIndex>(entry - entries.begin());
}

void WebToolkit::setLabelText(ElementId label, std::string_view text) {
    page_set_text(idOf(label).c_str(), std::string(readableText(label, text)).c_str());
}

void WebToolkit::setPanelVisible(ElementId panel, bool visible) {
    page_set_visible(idOf(panel).c_str(), visible ? 1 : 0);
}

void WebToolkit::showPicture(ElementId area, std::unique_ptr<Picture> picture) {
    // A null picture or one of another type clears the area instead.
    const auto* shown = dynamic_cast<const WebPicture*>(picture.get());
    if (shown == nullptr) {
        clearPicture(area);
        return;
    }
    page_show_picture(idOf(area).c_str(), shown->file.handle(), shown->name.c_str());
    pictures_[area] = std::move(picture); // the picture shown before is dropped now
}

void WebToolkit::clearPicture(ElementId area) {
    page_clear_picture(idOf(area).c_str());
    pictures_.erase(area);
}

MessageBoxAnswer WebToolkit::showMessageBox(std::string_view text, std::string_view title) {
    // The flag stays set across the await, while the page may deliver other events; the entry
    // points return at once during that time.
    waitingForMessageBox_ = true;
    const int ok = page_message_box(std::string(text).c_str(), std::string(title).c_str());
    waitingForMessageBox_ = false;
    // The next list whose index is set in this event takes the focus.
    focusNextResetList_ = true;
    return ok != 0 ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

void WebToolkit::setCustomCursor(std::unique_ptr<Cursor> cursor) {
    // A null cursor or one of another type restores the default cursor.
    const auto* hand = dynamic_cast<const WebCursor*>(cursor.get());
    if (hand == nullptr) {
        resetCursor();
        return;
    }
    page_set_cursor(hand->file, hand->hotspotX, hand->hotspotY);
    cursor_ = std::move(cursor);
}

void WebToolkit::resetCursor() {
    page_reset_cursor();
    cursor_.reset();
}

std::unique_ptr<Picture> WebToolkit::loadBitmap(std::uint16_t id) {
    const std::vector<std::byte> bitmap = bitmapFile(id);
    // An empty file means the id is missing or does not decode, and the caller gets nullptr.
    if (bitmap.empty()) {
        return nullptr;
    }
    return std::make_unique<WebPicture>(bitmap, resultPictureName(id));
}

// The browser keeps a cursor by its address: one file per resource, made
// with its hot spot on the first load, so that a cursor set again on every
// movement is neither decoded here nor fetched and decoded by the browser.
std::unique_ptr<Cursor> WebToolkit::loadCursor(std::uint16_t id) {
    auto file = cursorFiles_.find(id);
    if (file == cursorFiles_.end()) {
        // This gives the hotspot; cursorFile then builds the .cur bytes for the same id.
        const auto image = resources::loadCursor(id);
        if (!image) {
            return nullptr;
        }
        const std::vector<std::byte> cursor = cursorFile(id);
        const int made =
            page_make_file(cursor.data(), static_cast<int>(cursor.size()), "image/x-icon");
        // The handle and hotspot are kept together, so later loads build a WebCursor without
        // reading the resource again.
        file = cursorFiles_.emplace(id, CursorFile{made, image->hotspotX, image->hotspotY}).first;
    }
    const CursorFile& made = file->second;
    return std::make_unique<WebCursor>(made.handle, made.hotspotX, made.hotspotY);
}

} // namespace brivana::window::web

// The page's entry points. Each event runs to its end before the page
// delivers the next; while an action waits for the message box they return
// at once.
using brivana::window::web::theToolkit;

extern "C" {

// The int is the value page_listen_for_clicks registered in start.
EMSCRIPTEN_KEEPALIVE void brivana_click(int element) {
    if (theToolkit != nullptr) {
        theToolkit->deliverClick(static_cast<brivana::window::ElementId>(element));
    }
}

// buttons: 1 left, 2 right, 4 middle; modifiers: 1 Shift, 2 Ctrl, 4 Alt.
EMSCRIPTEN_KEEPALIVE void brivana_pointer(double x, double y, int buttons, int modifiers) {
    if (theToolkit == nullptr) {
        return;
    }
    theToolkit->deliverPointer(x, y,
                               {
                                   .left = (buttons & 1) != 0,
                                   .right = (buttons & 2) != 0,
                                   .middle = (buttons & 4) != 0,
                                   .shift = (modifiers & 1) != 0,
                                   .control = (modifiers & 2) != 0,
                                   .alt = (modifiers & 4) != 0,
                               });
}

} // extern "C"
