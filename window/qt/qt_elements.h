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
#include <QWidget>

#include <functional>

namespace brivana::window::qt {

QRect toQRect(const TwipsRect& rect, double dpi);
QColor toQColor(Rgb colour);

// Decoded resource pixels as a Qt image; an empty image where the pixels do
// not fill the stated size.
QImage toQImage(const resources::Image& image);

// The window's face at a point size and weight; where the face is not
// installed, the nearest sans-serif face (Liberation Sans on Debian).
QFont windowFont(const FontSpec& spec);

// A rectangle: an optional solid fill and a thin solid outline.
class RectangleShape final : public QWidget {
    Q_OBJECT
public:
    RectangleShape(std::optional<Rgb> fill, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> fill_;
};

// An editable drop-down list. Its selection index follows the text the user
// sees: text that is exactly an entry's text selects that entry, any other
// text means that no entry is selected (-1). Typing and Enter never add an
// entry.
class SelectionList final : public QComboBox {
    Q_OBJECT
public:
    explicit SelectionList(QWidget* parent);

    void appendEntry(const QString& text);
    void selectEntry(int index);
    int selectionIndex() const;

private:
    void followTypedText(const QString& text);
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

    FormSurface(QImage background, double dpi);

    void onMouseMove(MouseHandler handler) { mouseMoved_ = std::move(handler); }
    void onClick(ClickHandler handler) { clicked_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<ElementId> targetAt(const QPoint& point) const;
    MouseMove describe(ElementId target, const QMouseEvent& event) const;

    QImage background_;
    double dpi_;
    std::optional<ElementId> pressedOn_;
    MouseHandler mouseMoved_;
    ClickHandler clicked_;
};

} // namespace brivana::window::qt
