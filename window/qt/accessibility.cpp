#include "window/qt/accessibility.h"

#include "window/accessibility.h"
#include "window/qt/qt_elements.h"

#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace brivana::window::qt {

namespace {

// ---- Where elements lie on the screen ---------------------------------------

// The client area's top-left corner in screen pixels, as the X server has it.
std::optional<QPoint> windowOriginFromX11(const QWidget* window) {
    // Other platforms (offscreen among them) may offer the interface too, with
    // no connection to an X server.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb") ||
        !window->windowHandle()) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr),
        &std::free);
    if (!reply) {
        return std::nullopt;
    }
    return QPoint(reply->dst_x, reply->dst_y);
}

// Elsewhere: the device-independent place scaled as Qt scales it, around the
// screen's top-left corner, which Qt keeps in screen pixels.
QPoint windowOriginScaled(const QWidget* window, qreal ratio) {
    const QPoint logical = window->mapToGlobal(QPoint(0, 0));
    const QPoint screenOrigin =
        window->screen() ? window->screen()->geometry().topLeft() : QPoint();
    const QPointF scaled = QPointF(logical - screenOrigin) * ratio;
    return screenOrigin + scaled.toPoint();
}

// ---- The window's elements and their facts ----------------------------------

// The element a widget stands for, found by its object name (the layout's
// name); nullopt for widgets that are no element, such as a list's parts.
std::optional<ElementId> elementOf(const QObject* object) {
    const QString name = object->objectName();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    if (name == toQString(kForm.name)) {
        return ElementId::Form1;
    }
    for (const ElementSpec& spec : kLayout) {
        if (name == toQString(spec.name)) {
            return spec.id;
        }
    }
    return std::nullopt;
}

// The widget of an element placed on `surface`.
QWidget* widgetOn(const QWidget* surface, ElementId id) {
    const ElementSpec* spec = findElement(id);
    return spec ? surface->findChild<QWidget*>(toQString(spec->name), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QAccessible::Role toQtRole(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Window:
        return QAccessible::Window;
    case AccessibleRole::Grouping:
        return QAccessible::Grouping;
    case AccessibleRole::StaticText:
        return QAccessible::StaticText;
    case AccessibleRole::PushButton:
        return QAccessible::PushButton;
    case AccessibleRole::ComboBox:
        return QAccessible::ComboBox;
    case AccessibleRole::Graphic:
        return QAccessible::Graphic;
    }
    return QAccessible::NoRole;
}

// A label's text or a panel's caption, as it is read.
QString ownText(ElementId id, const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QByteArray text = label->text().toUtf8();
        return readableText(id, {text.constData(), static_cast<std::size_t>(text.size())}).empty()
                   ? QString()
                   : label->text();
    }
    if (const auto* panel = qobject_cast<const QGroupBox*>(widget)) {
        return panel->title();
    }
    return {};
}

QString accessibleName(const AccessibleSpec& spec, const QWidget* widget) {
    switch (spec.name) {
    case AccessibleNameSource::Title:
        return widget->windowTitle();
    case AccessibleNameSource::OwnText:
        return ownText(spec.id, widget);
    case AccessibleNameSource::LabelledBy: {
        const ElementSpec* element = findElement(spec.id);
        const std::optional<ElementId> label = element ? element->look.labelledBy : std::nullopt;
        const QWidget* surface = widget->parentWidget();
        return label && surface ? ownText(*label, widgetOn(surface, *label)) : QString();
    }
    case AccessibleNameSource::Picture:
        // The picture area names itself after the picture it shows.
        return widget->accessibleName();
    }
    return {};
}

// ---- Interfaces -------------------------------------------------------------

// An element: its role and name from the shared definition, its place in
// screen pixels. The element is found by the widget's object name when asked,
// as Qt may create the interface before the widget is given its name.
class ElementAccessible : public QAccessibleWidget {
public:
    explicit ElementAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        const AccessibleSpec* found = spec();
        return found ? toQtRole(found->role) : QAccessible::NoRole;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const AccessibleSpec* found = spec();
            return found ? accessibleName(*found, widget()) : QString();
        }
        return QAccessibleWidget::text(kind);
    }
    QRect rect() const override { return screenPixels(widget()); }

protected:
    // The element's entry; nullptr for an element assistive technology does not see.
    const AccessibleSpec* spec() const {
        const std::optional<ElementId> id = elementOf(widget());
        return id ? findAccessible(*id) : nullptr;
    }
};

// The window and the panel: their exposed elements as children, in reading
// order; the window also holds the result's announcer, last.
class SurfaceAccessible final : public ElementAccessible {
public:
    explicit SurfaceAccessible(QWidget* surface) : ElementAccessible(surface) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QObject*> all = children();
        if (index < 0 || index >= static_cast<int>(all.size())) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(all[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QObject*> all = children();
        const auto found = std::find(all.begin(), all.end(), child ? child->object() : nullptr);
        return found == all.end() ? -1 : static_cast<int>(found - all.begin());
    }
    // Hit testing in screen pixels, as the children's rectangles are.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QObject* object : children()) {
            QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(object);
            if (candidate && !candidate->state().invisible && candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }

private:
    std::vector<QObject*> children() const {
        std::vector<QObject*> found;
        const std::optional<ElementId> surface = elementOf(widget());
        if (!surface) {
            return found;
        }
        for (const AccessibleSpec& child : accessibleChildren(*surface)) {
            if (QWidget* element = widgetOn(widget(), child.id)) {
                found.push_back(element);
            }
        }
        if (auto* announcer =
                widget()->findChild<ResultAnnouncer*>(QString(), Qt::FindDirectChildrenOnly)) {
            found.push_back(announcer);
        }
        return found;
    }
};

// A label: static text, or the push button it stands in for, whose one
// action presses it.
class TextLabelAccessible final : public ElementAccessible {
public:
    explicit TextLabelAccessible(TextLabel* label) : ElementAccessible(label) {}

    QStringList actionNames() const override {
        return pressable() ? QStringList{pressAction()} : QStringList{};
    }
    // Returns at once: the label posts its press, which then runs on the
    // window's event thread like a click. A screen reader calling it never
    // waits for the message box a warning opens.
    void doAction(const QString& action) override {
        if (action == pressAction() && pressable()) {
            label()->press();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TextLabel* label() const { return static_cast<TextLabel*>(widget()); }
    bool pressable() const { return role() == QAccessible::PushButton && label()->pressable(); }
};

// The result area: a graphic, not visible while it is empty.
class PictureAreaAccessible final : public ElementAccessible {
public:
    explicit PictureAreaAccessible(PictureArea* area) : ElementAccessible(area) {}

    QAccessible::State state() const override {
        QAccessible::State state = ElementAccessible::state();
        if (!static_cast<PictureArea*>(widget())->holdsPicture()) {
            state.invisible = true;
        }
        return state;
    }
};

// Qt names an editable combo box after its text on Linux; screen readers
// hear the name of the list's label, with the text as its value.
class SelectionListAccessible final : public ElementAccessible {
public:
    explicit SelectionListAccessible(SelectionList* list) : ElementAccessible(list) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return list()->currentText();
        }
        return ElementAccessible::text(kind);
    }

    // The drop-down list's entries, then the text field.
    int childCount() const override { return 2; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(list()->view());
        }
        if (index == 1) {
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < childCount(); ++index) {
            if (this->child(index) == child) {
                return index;
            }
        }
        return -1;
    }

    QStringList actionNames() const override {
        return ElementAccessible::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            list()->showPopup();
        } else {
            ElementAccessible::doAction(action);
        }
    }

private:
    SelectionList* list() const { return static_cast<SelectionList*>(widget()); }
};

// A list's text field: editable text, with its text and caret where they lie
// on the screen. Qt's own interface for it has both in device-independent
// pixels, which would misplace the list's value on a scaled screen.
class ListFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit ListFieldAccessible(ListField* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Named as its list is.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return field()->text();
        }
        if (kind == QAccessible::Name) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(widget()->parent());
            return list ? list->text(QAccessible::Name) : QString();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    QRect rect() const override { return screenPixels(field()); }

    // Selection and caret.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            field()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            field()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    // Text.
    QString text(int start, int end) const override {
        return field()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    // Measured from the caret, which the field places wherever it has
    // scrolled its text to.
    QRect characterRect(int offset) const override {
        const QString shown = field()->text();
        if (offset < 0 || offset >= shown.size()) {
            return {};
        }
        const QFontMetrics metrics(field()->font());
        const QRect caret = field()->caretRect();
        const int caretX = caret.center().x();
        const int left = caretX + metrics.horizontalAdvance(shown.left(offset)) -
                         metrics.horizontalAdvance(shown.left(field()->cursorPosition()));
        const QRect character(left, caret.top(), metrics.horizontalAdvance(shown.at(offset)),
                              caret.height());
        return screenPixels(field(), character);
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = fromScreenPixels(field(), point);
        return field()->rect().contains(local) ? field()->cursorPositionAt(local) : -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing, as typing does: the list then follows the new text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (field()->isReadOnly()) {
            return;
        }
        QString edited = field()->text();
        edited.replace(start, end - start, text);
        field()->setText(edited);
    }

private:
    ListField* field() const { return static_cast<ListField*>(widget()); }
};

// The announcer: a notification named with the last words announced. It is
// never showing when asked, so that re-reading the window finds the result
// once, in the result area; only its showing events are heard.
class AnnouncerAccessible final : public QAccessibleObject {
public:
    explicit AnnouncerAccessible(ResultAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(announcer()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? announcer()->words() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    QRect rect() const override { return screenPixels(announcer()->resultArea()); }

private:
    ResultAnnouncer* announcer() const { return static_cast<ResultAnnouncer*>(object()); }
};

QAccessibleInterface* createAccessible(const QString&, QObject* object) {
    if (auto* announcer = qobject_cast<ResultAnnouncer*>(object)) {
        return new AnnouncerAccessible(announcer);
    }
    if (auto* surface = qobject_cast<FormSurface*>(object)) {
        return new SurfaceAccessible(surface);
    }
    if (auto* panel = qobject_cast<Panel*>(object)) {
        return new SurfaceAccessible(panel);
    }
    if (auto* label = qobject_cast<TextLabel*>(object)) {
        return new TextLabelAccessible(label);
    }
    if (auto* area = qobject_cast<PictureArea*>(object)) {
        return new PictureAreaAccessible(area);
    }
    if (auto* list = qobject_cast<SelectionList*>(object)) {
        return new SelectionListAccessible(list);
    }
    if (auto* field = qobject_cast<ListField*>(object)) {
        return new ListFieldAccessible(field);
    }
    return nullptr;
}

} // namespace

QRect screenPixels(const QWidget* widget) {
    return screenPixels(widget, widget->rect());
}

QRect screenPixels(const QWidget* widget, const QRect& area) {
    const QWidget* window = widget->window();
    const qreal ratio = window->devicePixelRatioF();
    const QPoint origin = windowOriginFromX11(window).value_or(windowOriginScaled(window, ratio));
    const QPoint offset = widget->mapTo(window, area.topLeft());
    // Both edges are scaled, so elements that meet on the window meet on the screen.
    const auto onScreen = [&](int x, int y) {
        return origin + QPointF(x * ratio, y * ratio).toPoint();
    };
    const QPoint topLeft = onScreen(offset.x(), offset.y());
    const QPoint bottomRight = onScreen(offset.x() + area.width(), offset.y() + area.height());
    return {topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())};
}

QPoint fromScreenPixels(const QWidget* widget, const QPoint& point) {
    const QWidget* window = widget->window();
    const qreal ratio = window->devicePixelRatioF();
    const QPoint origin = windowOriginFromX11(window).value_or(windowOriginScaled(window, ratio));
    const QPoint inWindow = (QPointF(point - origin) / ratio).toPoint();
    return widget->mapFrom(window, inWindow);
}

ResultAnnouncer::ResultAnnouncer(QWidget* form, QWidget* resultArea)
    : QObject(form), resultArea_(resultArea) {}

void ResultAnnouncer::announce(const QString& words) {
    if (words.isEmpty()) {
        return;
    }
    if (words != words_) {
        words_ = words;
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(words);
}

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(createAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace brivana::window::qt
