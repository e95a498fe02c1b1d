#include "window/qt/qt_elements.h"

#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace brivana::window::qt {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QRect toQRect(const TwipsRect& rect, double dpi) {
    const PixelRect pixels = toPixels(rect, dpi);
    return {pixels.left, pixels.top, pixels.width, pixels.height};
}

QColor toQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QImage toQImage(const resources::Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.argb.size() < static_cast<std::size_t>(image.width) * image.height) {
        return {};
    }
    QImage converted(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = image.argb.data() + static_cast<std::size_t>(y) * image.width;
        std::copy_n(row, image.width, reinterpret_cast<std::uint32_t*>(converted.scanLine(y)));
    }
    return converted;
}

namespace {

QString availableFace() {
    static const QString face = [] {
        const QString wanted = toQString(kFontFace);
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate : {wanted, QStringLiteral("Liberation Sans")}) {
            if (families.contains(candidate, Qt::CaseInsensitive)) {
                return candidate;
            }
        }
        QFont sans;
        sans.setStyleHint(QFont::SansSerif);
        return sans.defaultFamily();
    }();
    return face;
}

} // namespace

QFont windowFont(const FontSpec& spec) {
    QFont font(availableFace());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    return font;
}

// ---- TextLabel --------------------------------------------------------------

TextLabel::TextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TextLabel::press() const {
    if (press_) {
        press_();
    }
}

// ---- PictureArea ------------------------------------------------------------

namespace {

void tellAssistiveTechnology(QWidget* widget, QAccessible::Event change) {
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

} // namespace

PictureArea::PictureArea(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
}

void PictureArea::showPicture(const QPixmap& pixmap, const QString& name) {
    const bool wasEmpty = !holdsPicture();
    if (wasEmpty) {
        // The next query creates the area's new accessible object.
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(this)));
    }
    setPixmap(pixmap);
    setAccessibleName(name); // Qt tells assistive technology of the new name
    if (wasEmpty) {
        tellAssistiveTechnology(this, QAccessible::ObjectShow);
    }
}

void PictureArea::clearPicture() {
    const bool wasShowing = holdsPicture();
    clear();
    if (wasShowing) {
        tellAssistiveTechnology(this, QAccessible::ObjectHide);
    }
    setAccessibleName(QString());
}

// ---- RectangleShape ---------------------------------------------------------

RectangleShape::RectangleShape(std::optional<Rgb> fill, double dpi, QWidget* parent)
    : QWidget(parent), dpi_(dpi) {
    if (fill) {
        fill_ = toQColor(*fill);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int RectangleShape::outlineDevicePixels() const {
    return std::max(1, qRound(dpi_ / kDesignDpi * devicePixelRatioF()));
}

void RectangleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (fill_) {
        painter.fillRect(rect(), *fill_);
    }
    // The outline lies inside the rectangle: four bands along its edges.
    const qreal line = outlineDevicePixels() / devicePixelRatioF();
    const QRectF all(rect());
    for (const QRectF& band :
         {QRectF(0, 0, all.width(), line), QRectF(0, all.height() - line, all.width(), line),
          QRectF(0, 0, line, all.height()), QRectF(all.width() - line, 0, line, all.height())}) {
        painter.fillRect(band, Qt::black);
    }
}

// ---- ListField and SelectionList ---------------------------------------------

ListField::ListField(QWidget* parent) : QLineEdit(parent) {}

SelectionList::SelectionList(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    auto* field = new ListField(this);
    field->setPalette(palette());
    setLineEdit(field);
    setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would change the typed text behind the user's back
    // (and match without regard to case); the text stays what was typed.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SelectionList::followText);
}

void SelectionList::appendEntry(const QString& text) {
    // Appending to an empty list would select the new entry and replace the
    // shown text; appending only adds it.
    const int index = currentIndex();
    const QString shown = currentText();
    const QSignalBlocker blocker(this);
    addItem(text);
    if (currentIndex() != index) {
        setCurrentIndex(index);
    }
    setEditText(shown);
}

void SelectionList::selectEntry(int index) {
    // Also replaces typed text when the entry was the current one already.
    setCurrentIndex(index);
}

int SelectionList::selectionIndex() const {
    const int index = currentIndex();
    return index >= 0 && currentText() == itemText(index) ? index : -1;
}

void SelectionList::followText(const QString& text) {
    const int match = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match < 0 || match == currentIndex()) {
        return;
    }
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(match);
    lineEdit()->setCursorPosition(cursor);
}

// ---- Panel ------------------------------------------------------------------

Panel::Panel(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Text));
    setPalette(colours);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, lineY, -2, -2);

    // An etched line: a shadow, then a highlight one pixel down and right.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));

    const int captionLeft = metrics.averageCharWidth();
    const QRect caption(captionLeft, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
}

// ---- FormSurface ------------------------------------------------------------

FormSurface::FormSurface(QImage background, double dpi)
    : QWidget(nullptr), background_(std::move(background)), dpi_(dpi) {
    setMouseTracking(true);
    setAutoFillBackground(false);
}

void FormSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), toQColor(kForm.background));
    painter.drawImage(QPoint(0, 0), backgroundOnScreen());
}

// At 96 dpi and scale 1 the picture is drawn as it is, one picture pixel per
// screen pixel. On a scaled screen the window is the 96-dpi window enlarged:
// the picture is enlarged with it once, smoothly filtered rather than in
// blocks, to the client area's device pixels, where it is then drawn 1:1.
const QImage& FormSurface::backgroundOnScreen() {
    const qreal ratio = devicePixelRatio();
    const QSize devicePixels = (QSizeF(size()) * ratio).toSize();
    if (backgroundOnScreen_.size() != devicePixels ||
        backgroundOnScreen_.devicePixelRatio() != ratio) {
        backgroundOnScreen_ =
            background_.size() == devicePixels
                ? background_
                : background_.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        backgroundOnScreen_.setDevicePixelRatio(ratio);
    }
    return backgroundOnScreen_;
}

namespace {

// A click asked for by assistive technology, on its way through the queue.
class PostedClick final : public QEvent {
public:
    explicit PostedClick(ElementId target) : QEvent(kind()), target(target) {}

    static QEvent::Type kind() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    ElementId target;
};

} // namespace

void FormSurface::postClick(ElementId target) {
    QCoreApplication::postEvent(this, new PostedClick(target));
}

void FormSurface::customEvent(QEvent* event) {
    if (event->type() != PostedClick::kind()) {
        QWidget::customEvent(event);
        return;
    }
    if (!QApplication::activeModalWidget() && clicked_) {
        clicked_(static_cast<const PostedClick*>(event)->target);
    }
}

std::optional<ElementId> FormSurface::targetAt(const QPoint& point) const {
    return windowMouseTarget(point.x(), point.y(), dpi_);
}

MouseMove FormSurface::describe(ElementId target, const QMouseEvent& event) const {
    const PointerKeys keys{
        .left = event.buttons().testFlag(Qt::LeftButton),
        .right = event.buttons().testFlag(Qt::RightButton),
        .middle = event.buttons().testFlag(Qt::MiddleButton),
        .shift = event.modifiers().testFlag(Qt::ShiftModifier),
        .control = event.modifiers().testFlag(Qt::ControlModifier),
        .alt = event.modifiers().testFlag(Qt::AltModifier),
    };
    const QPoint point = event.position().toPoint();
    return describeMouseMove(target, point.x(), point.y(), dpi_, keys);
}

void FormSurface::mouseMoveEvent(QMouseEvent* event) {
    const auto target = targetAt(event->position().toPoint());
    if (target && mouseMoved_) {
        mouseMoved_(*target, describe(*target, *event));
    }
}

void FormSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedOn_ = targetAt(event->position().toPoint());
    }
}

// The second press of a double click is a press like the first: the confirm
// control stands in for a push button, which reports both clicks, and a user
// who changed a list between them expects the new lists' picture.
void FormSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// A click is a left press and release over the same element.
void FormSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto pressed = std::exchange(pressedOn_, std::nullopt);
    const auto released = targetAt(event->position().toPoint());
    if (pressed && pressed == released && clicked_) {
        clicked_(*pressed);
    }
}

} // namespace brivana::window::qt
