#include "window/qt/qt_toolkit.h"

#include "resources/resources.h"
#include "window/qt/accessibility.h"
#include "window/qt/italian_texts.h"
#include "window/qt/jpeg_picture.h"
#include "window/qt/qt_elements.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace brivana::window::qt {

namespace {

// Only the background's top-left part inside the client area is ever shown,
// and only that part is decoded: the part the client area covers at 96 dpi,
// which the window enlarges with itself on a finer screen. Calling libjpeg
// directly also spares loading Qt's image plugins, which with the full
// decode was the largest part of start-up beyond Qt's own.
QImage backgroundPicture() {
    return decodeJpegTopLeft(resources::backgroundJpeg(),
                             {twipsToPixels(kForm.clientWidth, kDesignDpi),
                              twipsToPixels(kForm.clientHeight, kDesignDpi)});
}

double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : static_cast<double>(kDesignDpi);
}

constexpr int kDesignedFrameSide = 45; // twips
constexpr int kDesignedFrameTop = 435;

bool isOwnWindow(ElementKind kind) {
    return kind == ElementKind::Panel || kind == ElementKind::DropDownList ||
           kind == ElementKind::PushButton;
}

// The elements placed on `parent` (the window itself when empty) that are, or
// are not, windows of their own, bottom of the stacking order first.
std::vector<const ElementSpec*> elementsOn(std::optional<ElementId> parent, bool ownWindows) {
    std::vector<const ElementSpec*> found;
    for (auto spec = kLayout.rbegin(); spec != kLayout.rend(); ++spec) {
        if (spec->parent == parent && isOwnWindow(spec->kind) == ownWindows) {
            found.push_back(&*spec);
        }
    }
    return found;
}

Qt::Alignment toQtAlignment(TextAlignment alignment) {
    return (alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

} // namespace

QtToolkit::QtToolkit() : italianTexts_(std::make_unique<ItalianToolkitTexts>()), dpi_(screenDpi()) {
    installAccessibleInterfaces();
    form_ = std::make_unique<FormSurface>(backgroundPicture(), dpi_);
    QCoreApplication::installTranslator(italianTexts_.get());
    form_->setObjectName(toQString(kForm.name));
    form_->setWindowTitle(toQString(kForm.title));
    if (const auto icon = resources::loadIcon(resources::kProgramIconId)) {
        form_->setWindowIcon(QIcon(QPixmap::fromImage(toQImage(*icon))));
    }
    form_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form_->setFixedSize(twipsToPixels(kForm.clientWidth, dpi_),
                        twipsToPixels(kForm.clientHeight, dpi_));
    form_->setFont(windowFont(kForm.font));
    // The window draws its own light picture behind every text: a dark
    // desktop colour scheme would leave the labels unreadable on it.
    form_->setPalette(form_->style()->standardPalette());

    // Qt stacks later children above earlier ones: drawing-only elements
    // first, then the elements that are windows, which lie above them all.
    for (const bool ownWindows : {false, true}) {
        for (const ElementSpec* spec : elementsOn(std::nullopt, ownWindows)) {
            widgets_[spec->id] = createElement(*spec, form_.get());
        }
    }

    announcer_ = new ResultAnnouncer(form_.get(), widget(ElementId::Image1));

    std::vector<const ElementSpec*> keyboardOrder;
    for (const ElementSpec& spec : kLayout) {
        if (spec.tabIndex != kNoTabIndex) {
            keyboardOrder.push_back(&spec);
        }
    }
    std::ranges::sort(keyboardOrder, {}, &ElementSpec::tabIndex);
    for (std::size_t i = 1; i < keyboardOrder.size(); ++i) {
        QWidget::setTabOrder(widget(keyboardOrder[i - 1]->id), widget(keyboardOrder[i]->id));
    }

    form_->onMouseMove([this](ElementId target, const MouseMove& move) {
        if (events_) {
            events_->mouseMove(target, move);
        }
    });
    form_->onClick([this](ElementId target) {
        if (events_) {
            events_->click(target);
        }
    });
}

QtToolkit::~QtToolkit() = default;

QWidget* QtToolkit::createElement(const ElementSpec& spec, QWidget* parent) {
    const QString text = toQString(spec.look.text);
    QWidget* created = nullptr;
    switch (spec.kind) {
    case ElementKind::Label: {
        auto* label = new TextLabel(text, parent);
        label->setFont(windowFont(spec.look.font.value_or(kForm.font)));
        label->setAlignment(toQtAlignment(spec.look.alignment));
        label->setWordWrap(true);
        if (spec.look.textColour) {
            QPalette colours = label->palette();
            colours.setColor(QPalette::WindowText, toQColor(*spec.look.textColour));
            label->setPalette(colours);
        }
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (spec.id == kConfirmControl) {
            label->setPressAction([form = form_.get(), id = spec.id] { form->postClick(id); });
        }
        created = label;
        break;
    }
    case ElementKind::PictureArea: {
        auto* area = new PictureArea(parent);
        area->setAttribute(Qt::WA_TransparentForMouseEvents);
        created = area;
        break;
    }
    case ElementKind::Rectangle:
        created = new RectangleShape(spec.look.fill, dpi_, parent);
        break;
    case ElementKind::DropDownList: {
        auto* list = new SelectionList(parent);
        list->setEditText(text);
        created = list;
        break;
    }
    case ElementKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [this, id = spec.id] {
            if (events_) {
                events_->click(id);
            }
        });
        created = button;
        break;
    }
    case ElementKind::Panel: {
        auto* panel = new Panel(text, parent);
        panel->setFont(windowFont(spec.look.font.value_or(kForm.font)));
        for (const bool ownWindows : {false, true}) {
            for (const ElementSpec* child : elementsOn(spec.id, ownWindows)) {
                widgets_[child->id] = createElement(*child, panel);
            }
        }
        created = panel;
        break;
    }
    }

    created->setObjectName(toQString(spec.name));
    created->setGeometry(toQRect(spec.rect, dpi_));
    // Only the window's own surface shows the custom cursor.
    if (isOwnWindow(spec.kind)) {
        created->setCursor(Qt::ArrowCursor);
    }
    if (spec.look.hiddenAtStart) {
        created->hide();
    }
    // The label names the element to assistive technology, which also finds
    // it as the element's label.
    if (spec.look.labelledBy) {
        if (auto* name = qobject_cast<QLabel*>(widget(*spec.look.labelledBy))) {
            name->setBuddy(created);
        }
    }
    return created;
}

void QtToolkit::start(ToolkitEvents& events) {
    events_ = &events;
    events.load();
    centreOnScreen();
    form_->show();
    if (QWidget* first = widget(ElementId::Combo1)) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

// The window manager's frame is not known before the window is shown, so the
// window is centred with the frame it was designed for: 45 twips at the
// sides and the bottom, and the client area's top 435 twips below the
// window's top. move() places the frame's top-left corner.
void QtToolkit::centreOnScreen() {
    const QScreen* screen = form_->screen();
    if (!screen) {
        return;
    }
    const int side = twipsToPixels(kDesignedFrameSide, dpi_);
    const int top = twipsToPixels(kDesignedFrameTop, dpi_);
    const QSize outer = form_->size() + QSize(2 * side, top + side);
    const QRect available = screen->availableGeometry();
    form_->move(available.left() + (available.width() - outer.width()) / 2,
                available.top() + (available.height() - outer.height()) / 2);
}

QWidget* QtToolkit::window() const {
    return form_.get();
}

QWidget* QtToolkit::widget(ElementId id) const {
    if (id == ElementId::Form1) {
        return form_.get();
    }
    const auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : found->second;
}

SelectionList* QtToolkit::list(ElementId id) const {
    return qobject_cast<SelectionList*>(widget(id));
}

QLabel* QtToolkit::label(ElementId id) const {
    return qobject_cast<QLabel*>(widget(id));
}

PictureArea* QtToolkit::pictureArea(ElementId id) const {
    return qobject_cast<PictureArea*>(widget(id));
}

void QtToolkit::makeTopmost() {
    // On X11 the window manager keeps the window in its "above" state.
    const bool wasVisible = form_->isVisible();
    form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        form_->show();
    }
}

void QtToolkit::appendListEntry(ElementId id, std::string_view text) {
    list(id)->appendEntry(toQString(text));
}

void QtToolkit::setListIndex(ElementId id, core::SelectionIndex index) {
    list(id)->selectEntry(index);
}

core::SelectionIndex QtToolkit::listIndex(ElementId id) const {
    return static_cast<core::SelectionIndex>(list(id)->selectionIndex());
}

void QtToolkit::setLabelText(ElementId id, std::string_view text) {
    label(id)->setText(toQString(text));
}

void QtToolkit::setPanelVisible(ElementId id, bool visible) {
    QWidget* panel = widget(id);
    panel->setVisible(visible);
    if (visible && form_->isVisible()) {
        panel->repaint(); // on screen before a modal box takes over
    }
}

void QtToolkit::showPicture(ElementId id, std::unique_ptr<Picture> picture) {
    const auto* shown = dynamic_cast<const QtPicture*>(picture.get());
    if (!shown) {
        clearPicture(id);
        return;
    }
    pictureArea(id)->showPicture(shown->pixmap, toQString(resultPictureName(shown->id)));
    // Heard also when the same picture shows again: each confirm is answered.
    announcer_->announce(toQString(resultAnnouncement(shown->id)));
    pictures_[id] = std::move(picture);
}

void QtToolkit::clearPicture(ElementId id) {
    pictureArea(id)->clearPicture();
    pictures_.erase(id);
}

MessageBoxAnswer QtToolkit::showMessageBox(std::string_view text, std::string_view title) {
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, form_.get());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon()); // plain captions, as the box itself has no icon
    }
    return box.exec() == QMessageBox::Ok ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
}

void QtToolkit::setCustomCursor(std::unique_ptr<Cursor> cursor) {
    const auto* shown = dynamic_cast<const QtCursor*>(cursor.get());
    if (!shown) {
        return;
    }
    form_->setCursor(shown->cursor);
    customCursor_ = std::move(cursor);
}

void QtToolkit::resetCursor() {
    form_->unsetCursor();
    customCursor_.reset();
}

std::unique_ptr<Picture> QtToolkit::loadBitmap(std::uint16_t id) {
    const auto bitmap = resources::loadBitmap(id);
    if (!bitmap) {
        return nullptr;
    }
    return std::make_unique<QtPicture>(QPixmap::fromImage(toQImage(*bitmap)), id);
}

std::unique_ptr<Cursor> QtToolkit::loadCursor(std::uint16_t id) {
    const auto cursor = resources::loadCursor(id);
    if (!cursor) {
        return nullptr;
    }
    return std::make_unique<QtCursor>(
        QCursor(QPixmap::fromImage(toQImage(cursor->image)), cursor->hotspotX, cursor->hotspotY));
}

} // namespace brivana::window::qt
