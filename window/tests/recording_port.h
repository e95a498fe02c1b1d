// A toolkit port without a display: it keeps the state an action can change
// (list entries and selections, label texts, the panel, the result picture,
// the cursor) and records every call in order as one line of text.
#pragma once

#include "window/main_window.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brivana::window::testing {

// Uses the element's layout name, and falls back to kForm's name for an id with no element spec.
inline std::string elementName(ElementId id) {
    if (const ElementSpec* spec = findElement(id)) {
        return std::string(spec->name);
    }
    return std::string(kForm.name);
}

// Carries only the resource id, so that shownBitmap can read it back through a dynamic_cast.
class RecordedPicture final : public Picture {
public:
    explicit RecordedPicture(std::uint16_t id) : id(id) {}
    std::uint16_t id;
};

class RecordedCursor final : public Cursor {
public:
    explicit RecordedCursor(std::uint16_t id) : id(id) {}
    std::uint16_t id;
};

class RecordingPort final : public ToolkitPort {
public:
    // index -1 means no entry selected. text is what the list shows, typed or chosen.
    struct List {
        std::vector<std::string> entries;
        core::SelectionIndex index = -1;
        std::string text;
    };

    // mutable because listIndex is const but still has to record its read.
    mutable std::vector<std::string> calls;
    std::map<ElementId, List> lists;
    std::map<ElementId, std::string> labelTexts;
    bool panelVisible = false;
    // Owns the picture handed to showPicture. Replacing or clearing it destroys the previous one.
    std::unique_ptr<Picture> resultPicture;
    std::unique_ptr<Cursor> customCursor;
    // Counted separately from the call lines, so a test can check that every prediction loads
    // anew.
    int loadsOfBitmaps = 0;
    int loadsOfCursors = 0;
    // What the panel looked like while the message box was open.
    bool panelVisibleDuringBox = false;
    std::string label4DuringBox;

    // The user typed text that is no entry's text: the list reports -1.
    void typeIntoList(ElementId list, std::string text) {
        // The text is not compared with the entries, and the index is always -1, even if the text
        // equals an entry's.
        lists[list].text = std::move(text);
        lists[list].index = -1;
    }

    // The bitmap id of the picture Image1 shows, 0 when it is empty.
    std::uint16_t shownBitmap() const {
        // A null pointer or a Picture of another type both give 0.
        const auto* picture = dynamic_cast<const RecordedPicture*>(resultPicture.get());
        return picture ? picture->id : 0;
    }

    std::uint16_t customCursorId() const {
        const auto* cursor = dynamic_cast<const RecordedCursor*>(customCursor.get());
        return cursor ? cursor->id : 0;
    }

    void makeTopmost() override { calls.push_back("makeTopmost"); }

    void appendListEntry(ElementId list, std::string_view text) override {
        calls.push_back("append " + elementName(list) + " " + std::string(text));
        lists[list].entries.emplace_back(text);
    }

    void setListIndex(ElementId list, core::SelectionIndex index) override {
        calls.push_back("select " + elementName(list) + " " + std::to_string(index));
        List& state = lists[list];
        state.index = index;
        // An index outside the entries, -1 included, leaves the text empty. For example, index 0
        // of the age list gives "18".
        state.text = index >= 0 && index < static_cast<int>(state.entries.size())
                         ? state.entries[static_cast<std::size_t>(index)]
                         : std::string();
    }

    core::SelectionIndex listIndex(ElementId list) const override {
        const auto found = lists.find(list);
        // The read is recorded before the lookup, so a list that was never filled is recorded too
        // and reports -1.
        calls.push_back("read " + elementName(list));
        return found == lists.end() ? core::SelectionIndex{-1} : found->second.index;
    }

    void setLabelText(ElementId label, std::string_view text) override {
        calls.push_back("text " + elementName(label) + " " + std::string(text));
        labelTexts[label] = text;
    }

    void setPanelVisible(ElementId panel, bool visible) override {
        calls.push_back((visible ? "show " : "hide ") + elementName(panel));
        // One flag for all panels: the panel argument only goes into the call line.
        panelVisible = visible;
    }

    void showPicture(ElementId area, std::unique_ptr<Picture> picture) override {
        const auto* recorded = dynamic_cast<const RecordedPicture*>(picture.get());
        calls.push_back("picture " + elementName(area) + " " +
                        (recorded ? std::to_string(recorded->id) : std::string("none")));
        resultPicture = std::move(picture);
    }

    void clearPicture(ElementId area) override {
        calls.push_back("clear " + elementName(area));
        resultPicture.reset();
    }

    MessageBoxAnswer showMessageBox(std::string_view text, std::string_view title) override {
        calls.push_back("box " + std::string(title) + ": " + std::string(text));
        // Snapshots the panel and Label4 while the box is open. The answer is always Cancel, as if
        // the box had been closed.
        panelVisibleDuringBox = panelVisible;
        label4DuringBox = labelTexts[ElementId::Label4];
        return MessageBoxAnswer::Cancel;
    }

    void setCustomCursor(std::unique_ptr<Cursor> cursor) override {
        calls.push_back("cursor custom");
        // Taking the new cursor destroys the previous one.
        customCursor = std::move(cursor);
    }

    void resetCursor() override {
        calls.push_back("cursor arrow");
        customCursor.reset();
    }

    std::unique_ptr<Picture> loadBitmap(std::uint16_t id) override {
        calls.push_back("load bitmap " + std::to_string(id));
        ++loadsOfBitmaps;
        // Returns an object for any id, never nullptr, and counts each load.
        return std::make_unique<RecordedPicture>(id);
    }

    std::unique_ptr<Cursor> loadCursor(std::uint16_t id) override {
        calls.push_back("load cursor " + std::to_string(id));
        ++loadsOfCursors;
        return std::make_unique<RecordedCursor>(id);
    }
};

} // namespace brivana::window::testing
