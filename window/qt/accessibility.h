// The window's accessibility facts (window/accessibility.h) mapped to Qt's
// accessibility interfaces, which Qt's bridge hands to AT-SPI on Linux:
// the exposed elements in their reading order, roles and names, the confirm
// control's press action, the result announced as a notification, and every
// element's place in screen pixels.
//
// Each interface works out only the part its widget plays: a list's value
// and drop-down, the picture area's visibility, the press of the label that
// stands in for a push button.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace brivana::window::qt {

// Installs the interfaces above for the window's elements. Call it before the
// first element is created: Qt keeps the interface an object was first given.
void installAccessibleInterfaces();

// Where a widget lies on the screen in device pixels, the unit of AT-SPI's
// extents, of synthesized mouse clicks and of magnifiers. Qt 6.4's bridge
// reports device-independent pixels, which differ from them on a scaled
// screen (QT_SCALE_FACTOR); on X11 the window's place is asked of the X
// server, as it cannot be worked back exactly from the device-independent one.
QRect screenPixels(const QWidget* widget);
// The same for `area`, a rectangle in the widget's own coordinates.
QRect screenPixels(const QWidget* widget, const QRect& area);
// A point of the screen in screen pixels, in the widget's own coordinates.
QPoint fromScreenPixels(const QWidget* widget, const QPoint& point);

// Tells assistive technology of a result while the focus stays where it is:
// an object of role notification, named with the result's words, that
// becomes showing on each announcement, which screen readers speak
// ("notification Maschietto"). It is never drawn and never found when the
// window is re-read, where the result area itself holds the picture's name.
class ResultAnnouncer final : public QObject {
    Q_OBJECT
public:
    // Lies over `resultArea`, a child of `form`.
    ResultAnnouncer(QWidget* form, QWidget* resultArea);

    // Announces `words`; every call announces again, also with the same words.
    // Empty words announce nothing.
    void announce(const QString& words);

    const QString& words() const { return words_; }
    QWidget* resultArea() const { return resultArea_; }

signals:
    // After each announcement has been sent.
    void announced(const QString& words);

private:
    QWidget* resultArea_;
    QString words_;
};

} // namespace brivana::window::qt
