#include "window/qt/accessibility.h"

#include "window/qt/qt_elements.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace brivana::window::qt {

namespace {

// A label holds its own internal name ("Label4") until the program gives it a
// text: a placeholder nobody sees, which is not read out either.
QString readable(const QWidget* element, const QString& text) {
    return text == element->objectName() ? QString() : text;
}

bool shownToAssistiveTechnology(const QWidget* element) {
    return qobject_cast<const TextLabel*>(element) || qobject_cast<const PictureArea*>(element) ||
           qobject_cast<const SelectionList*>(element) || qobject_cast<const Panel*>(element);
}

int centreY(const QWidget* element) {
    return element->geometry().center().y();
}

// Two elements share a line when their vertical centres lie closer together
// than half the lower one's height: a label beside its list, whose top lies
// a little higher, shares its line; a small label above a large area does not.
bool onOneLine(const QWidget* a, const QWidget* b) {
    return 2 * std::abs(centreY(a) - centreY(b)) < std::min(a->height(), b->height());
}

// The elements on `container` that assistive technology is shown, in reading
// order: line by line from the top, left to right within a line.
std::vector<QWidget*> readingOrder(const QWidget* container) {
    std::vector<QWidget*> elements;
    for (QObject* child : container->children()) {
        auto* element = qobject_cast<QWidget*>(child);
        if (element && !element->isWindow() && shownToAssistiveTechnology(element)) {
            elements.push_back(element);
        }
    }
    std::ranges::stable_sort(elements, {}, centreY);
    for (auto line = elements.begin(); line != elements.end();) {
        const auto next = std::find_if(line + 1, elements.end(), [&](const QWidget* element) {
            return !onOneLine(*line, element);
        });
        std::stable_sort(line, next,
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        line = next;
    }
    return elements;
}

// The window and the panel: their elements as children, in reading order.
class ContainerAccessible final : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* container, QAccessible::Role role)
        : QAccessibleWidget(container, role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            if (const auto* panel = qobject_cast<const Panel*>(widget())) {
                return panel->title();
            }
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return static_cast<int>(readingOrder(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> elements = readingOrder(widget());
        if (index < 0 || index >= static_cast<int>(elements.size())) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(elements[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QWidget*> elements = readingOrder(widget());
        const auto found = std::ranges::find(elements, child ? child->object() : nullptr);
        return found == elements.end() ? -1 : static_cast<int>(found - elements.begin());
    }
};

// A label: static text, or a push button that presses through its label.
class TextLabelAccessible final : public QAccessibleWidget {
public:
    explicit TextLabelAccessible(TextLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        return label()->pressable() ? QAccessible::PushButton : QAccessible::StaticText;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return readable(label(), label()->text());
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        return label()->pressable() ? QStringList{pressAction()} : QStringList{};
    }
    // Returns at once: the label posts its press, which then runs on the
    // window's event thread like a click. A screen reader calling it never
    // waits for the message box a warning opens.
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            label()->press();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TextLabel* label() const { return static_cast<TextLabel*>(widget()); }
};

// A picture area: a graphic, visible only while it shows a picture. Its name
// is the picture's, which the area sets itself.
class PictureAreaAccessible final : public QAccessibleWidget {
public:
    explicit PictureAreaAccessible(PictureArea* area)
        : QAccessibleWidget(area, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!area()->holdsPicture()) {
            state.invisible = true;
        }
        return state;
    }

private:
    PictureArea* area() const { return static_cast<PictureArea*>(widget()); }
};

// Qt names an editable combo box after its text on Linux; screen readers
// should hear the name of the list's label, with the text as its value.
class SelectionListAccessible final : public QAccessibleWidget {
public:
    explicit SelectionListAccessible(SelectionList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return list()->currentText();
        }
        return QAccessibleWidget::text(kind);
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
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            list()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    SelectionList* list() const { return static_cast<SelectionList*>(widget()); }
};

QAccessibleInterface* createAccessible(const QString&, QObject* object) {
    if (auto* form = qobject_cast<FormSurface*>(object)) {
        return new ContainerAccessible(form, QAccessible::Window);
    }
    if (auto* panel = qobject_cast<Panel*>(object)) {
        return new ContainerAccessible(panel, QAccessible::Grouping);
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
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(createAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace brivana::window::qt
