// The Qt widgets that stand for the window's elements. Labels, pictures and
// rectangles are drawn on the window's surface and let the mouse through to
// it, which decides by the layout's stacking order which element a mouse
// event belongs to. The lists, the panel and the button are widgets that
// take their own input.
#pragma once

#include "resources/resources.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace brivana::window::qt {

// A UTF-8 text of the layout or the core.
QString toQString(std::string_view text);

QRect toQRect(const TwipsRect& rect, double dpi);
QColor toQColor(Rgb colour);

// Decoded resource pixels as a Qt image; an empty image where the pixels do
// not fill the stated size.
QImage toQImage(const resources::Image& image);

// The window's face at a point size and weight; where the face is not
// installed, the nearest sans-serif face (Liberation Sans on Debian).
QFont windowFont(const FontSpec& spec);

// A label of the window. A label given a press action stands in for a push
// button: assistive technology finds it as one and presses it through that
// action (the mouse still reaches it through the window's surface).
class TextLabel final : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString& text, QWidget* parent);

    void setPressAction(std::function<void()> press) { press_ = std::move(press); }
    bool pressable() const { return static_cast<bool>(press_); }
    void press() const;

private:
    std::function<void()> press_;
};

// A picture area: shows a picture stretched to exactly its rectangle. To
// assistive technology it is a graphic named after the picture while it
// shows one, and not visible while it is empty; it tells them of each change.
//
// AT-SPI clients keep an object's states once read and follow them only
// through the events Qt's bridge sends, which tell "showing" but never
// "visible": an area first read while empty would stay "not visible" for
// them, and screen readers' reviews skip it, even once it shows a picture.
// A picture shown in an empty area is therefore shown by a new accessible
// object, which clients read afresh.
class PictureArea final : public QLabel {
    Q_OBJECT
public:
    explicit PictureArea(QWidget* parent);

    void showPicture(const QPixmap& pixmap, const QString& name);
    void clearPicture();
    bool holdsPicture() const { return !pixmap().isNull(); }
};

// A rectangle: an optional solid fill and a thin solid outline, one pixel
// per 96 dpi of the screen (rounded), as the window is enlarged with it.
class RectangleShape final : public QWidget {
    Q_OBJECT
public:
    // `dpi`: the logical dots per inch the layout was converted with.
    RectangleShape(std::optional<Rgb> fill, double dpi, QWidget* parent);

    // The outline's width in device pixels.
    int outlineDevicePixels() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> fill_;
    double dpi_;
};

// The text field of a list. Assistive technology is shown its text and
// caret where they lie on the screen, which needs the caret's rectangle.
class ListField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ListField(QWidget* parent);

    // The caret's rectangle, in the field's coordinates.
    QRect caretRect() const { return cursorRect(); }
};

// An editable drop-down list. Its selection index follows the text the user
// sees, however it got there (typed, or set by assistive technology): text
// that is exactly an entry's text selects that entry, any other text means
// that no entry is selected (-1). Typing and Enter never add an entry.
class SelectionList final : public QComboBox {
    Q_OBJECT
public:
    explicit SelectionList(QWidget* parent);

    void appendEntry(const QString& text);
    void selectEntry(int index);
    int selectionIndex() const;

private:
    void followText(const QString& text);
};

// The captioned panel. It draws its own frame and caption so that it looks
// the same under every widget style; its child elements are widgets on it.
class Panel final : public QGroupBox {
    Q_OBJECT
public:
    Panel(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The window's own surface: the background colour and picture, and the
// mouse for every label and picture area on it.
class FormSurface final : public QWidget {
    Q_OBJECT
public:
    using MouseHandler = std::function<void(ElementId, const MouseMove&)>;
    using ClickHandler = std::function<void(ElementId)>;

    // `background` is the picture's part that covers the client area at
    // 96 dpi; it is drawn over the whole client area at any scale.
    FormSurface(QImage background, double dpi);

    void onMouseMove(MouseHandler handler) { mouseMoved_ = std::move(handler); }
    void onClick(ClickHandler handler) { clicked_ = std::move(handler); }

    // A click on `target` asked for by assistive technology: returns at once
    // and delivers the click from the event queue, as a mouse click would be
    // delivered; dropped there while a modal box is open, as a mouse click on
    // the window is.
    void postClick(ElementId target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void customEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<ElementId> targetAt(const QPoint& point) const;
    MouseMove describe(ElementId target, const QMouseEvent& event) const;
    const QImage& backgroundOnScreen();

    QImage background_;
    QImage backgroundOnScreen_; // background_ at the client area's device pixels
    double dpi_;
    std::optional<ElementId> pressedOn_;
    MouseHandler mouseMoved_;
    ClickHandler clicked_;
};

} // namespace brivana::window::qt
