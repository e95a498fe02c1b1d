// The toolkit port on Qt 6 Widgets: builds the window from the layout table
// and carries out the port's operations on it.
#pragma once

#include "window/main_window.h"

#include <QCursor>
#include <QPixmap>

#include <map>
#include <memory>

class QLabel;
class QTranslator;
class QPushButton;
class QWidget;

namespace brivana::window::qt {

class FormSurface;
class Panel;
class PictureArea;
class ResultAnnouncer;
class SelectionList;

// A bitmap from the embedded resources, ready to be shown.
class QtPicture final : public Picture {
public:
    QtPicture(QPixmap pixmap, std::uint16_t id) : pixmap(std::move(pixmap)), id(id) {}
    QPixmap pixmap;
    std::uint16_t id;
};

class QtCursor final : public Cursor {
public:
    explicit QtCursor(QCursor cursor) : cursor(std::move(cursor)) {}
    QCursor cursor;
};

class QtToolkit final : public ToolkitPort {
public:
    // Builds the window and its elements; needs a QApplication.
    QtToolkit();
    ~QtToolkit() override;

    // Delivers the load notification to `events`, then shows the window
    // centred on the screen; from then on `events` receives the clicks and
    // mouse movements.
    void start(ToolkitEvents& events);

    // The window and its elements, for tests and screenshots.
    QWidget* window() const;
    QWidget* widget(ElementId id) const;
    // Logical dots per inch the layout was converted with.
    double dpi() const { return dpi_; }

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
    QWidget* createElement(const ElementSpec& spec, QWidget* parent);
    SelectionList* list(ElementId id) const;
    QLabel* label(ElementId id) const;
    PictureArea* pictureArea(ElementId id) const;
    void centreOnScreen();

    std::unique_ptr<QTranslator> italianTexts_;
    double dpi_;
    std::unique_ptr<FormSurface> form_;
    std::map<ElementId, QWidget*> widgets_; // owned by form_
    ResultAnnouncer* announcer_ = nullptr;  // owned by form_
    std::map<ElementId, std::unique_ptr<Picture>> pictures_;
    std::unique_ptr<Cursor> customCursor_;
    ToolkitEvents* events_ = nullptr;
};

} // namespace brivana::window::qt
