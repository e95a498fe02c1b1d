// The browser backend of the toolkit port: the window is the page's form
// (window/web/page writes its markup and style from the layout table), and
// this class drives those elements through the page script
// (window/web/page_script.js). The page calls back in through the exported
// functions of web_toolkit.cpp, one event at a time.
#pragma once

#include "window/toolkit_port.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivana::window::web {

class WebToolkit final : public ToolkitPort {
public:
    WebToolkit();
    ~WebToolkit() override;
    WebToolkit(const WebToolkit&) = delete;
    WebToolkit& operator=(const WebToolkit&) = delete;

    // Takes over the form the page already shows, delivers the load
    // notification and leaves the page to call in.
    void start(ToolkitEvents& events);

    // What the page reports. Each returns at once, doing nothing, while an
    // action waits for the message box: no event reaches the program then.
    void deliverClick(ElementId element);
    // A mouse passing, or a tap, at (x, y) design pixels of the form.
    void deliverPointer(double x, double y, const PointerKeys& keys);

    void makeTopmost() override;
    void appendListEntry(ElementId list, std::string_view text) override;
    void setListIndex(ElementId list, core::SelectionIndex index) override;
    core::SelectionIndex listIndex(ElementId list) const override;
    void setLabelText(ElementId label, std::string_view text) override;
    void setPanelVisible(ElementId panel, bool visible) override;
    void showPicture(ElementId area, std::unique_ptr<Picture> picture) override;
    void clearPicture(ElementId area) override;
    MessageBoxAnswer showMessageBox(std::string_view text, std::string_view title) override;
    void setCustomCursor(std::unique_ptr<Cursor> cursor) override;
    void resetCursor() override;
    std::unique_ptr<Picture> loadBitmap(std::uint16_t id) override;
    std::unique_ptr<Cursor> loadCursor(std::uint16_t id) override;

private:
    bool acceptsEvents() const { return events_ != nullptr && !waitingForMessageBox_; }
    // Runs after each delivered event: what the event's action left to do.
    void finishEvent();

    ToolkitEvents* events_ = nullptr;
    std::map<ElementId, std::vector<std::string>> listEntries_;
    std::map<ElementId, std::unique_ptr<Picture>> pictures_;
    std::unique_ptr<Cursor> cursor_;
    // The page's file of each cursor resource and its hot spot, made on its
    // first load.
    struct CursorFile {
        int handle;
        int hotspotX;
        int hotspotY;
    };
    std::map<std::uint16_t, CursorFile> cursorFiles_;
    bool waitingForMessageBox_ = false;
    // After a message box closes, the list the action resets takes the focus.
    bool focusNextResetList_ = false;
};

} // namespace brivana::window::web
