// The Qt backend driven by real input events on the offscreen platform: the
// window's flags, its mouse regions, the lists, the warning path with its
// modal box, the cursor, accessibility and what the window looks like.
#include "resources/resources.h"
#include "window/main_window.h"
#include "window/qt/qt_elements.h"
#include "window/qt/qt_toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using brivana::window::ElementId;
using brivana::window::findElement;
using brivana::window::kForm;
using brivana::window::MainWindow;
using brivana::window::MouseMove;
using brivana::window::ToolkitEvents;
using brivana::window::TwipsRect;
using brivana::window::qt::QtToolkit;
using brivana::window::qt::toQRect;

std::string nameOf(std::optional<ElementId> id) {
    if (!id) {
        return "nothing";
    }
    const auto* spec = findElement(*id);
    return spec ? std::string(spec->name) : std::string(kForm.name);
}

// Passes every notification on to the real actions and remembers the
// elements the mouse movements were reported for.
class SpyingEvents final : public ToolkitEvents {
public:
    explicit SpyingEvents(ToolkitEvents& actions) : actions_(actions) {}

    std::vector<ElementId> moves;
    std::vector<ElementId> clicks;
    std::function<void()> afterClick; // run after each click's action

    void load() override { actions_.load(); }
    void click(ElementId element) override {
        clicks.push_back(element);
        actions_.click(element);
        if (afterClick) {
            afterClick();
        }
    }
    void mouseMove(ElementId element, const MouseMove& move) override {
        moves.push_back(element);
        actions_.mouseMove(element, move);
    }

private:
    ToolkitEvents& actions_;
};

// What the modal box showed, and the window under it, while it was open.
struct BoxSeen {
    bool opened = false;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::Information;
    QStringList buttonTexts; // left to right
    bool panelVisible = false;
    QString label4;
    QImage window;
};

class QtWindow : public ::testing::Test {
protected:
    QtToolkit toolkit;
    MainWindow actions{toolkit};
    SpyingEvents events{actions};
    QWidget* form = nullptr;

    void SetUp() override {
        toolkit.start(events);
        form = toolkit.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Qt drops a move to where the pointer already is, and every test's
        // window opens at the same place: start each test off the window.
        moveTo(QPoint(-20, -20));
    }

    void TearDown() override {
        // A failed test may leave a box open; never leave it for the next one.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    }

    QWidget* widget(ElementId id) const { return toolkit.widget(id); }
    QComboBox* list(ElementId id) const { return qobject_cast<QComboBox*>(widget(id)); }
    QLabel* label(ElementId id) const { return qobject_cast<QLabel*>(widget(id)); }

    // A point of the window in pixels, from a point in twips.
    QPoint at(int xTwips, int yTwips) const {
        const auto rect = toQRect(TwipsRect{xTwips, yTwips, 1, 1}, toolkit.dpi());
        return rect.topLeft();
    }
    QRect rectOf(ElementId id) const { return toQRect(findElement(id)->rect, toolkit.dpi()); }

    void moveTo(QPoint point) { QTest::mouseMove(form, point); }
    void clickAt(QPoint point) { QTest::mouseClick(form, Qt::LeftButton, {}, point); }
    void confirm() { clickAt(rectOf(ElementId::Label3).center()); }

    // Confirms with a warning due, and answers the box with `key` once it is
    // open; returns what the box and the window showed meanwhile. The timer
    // fires inside the box's own event loop; it dies with this function, so
    // a confirm that opens no box leaves nothing behind.
    BoxSeen confirmAnsweringWith(Qt::Key key) {
        BoxSeen seen;
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, form, [&] { inspectBox(seen, key); });
        answer.start(0);
        confirm();
        return seen;
    }

    void inspectBox(BoxSeen& seen, Qt::Key key) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        seen.opened = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.icon = box->icon();
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (const QAbstractButton* button : buttons) {
            seen.buttonTexts << button->text();
        }
        seen.panelVisible = widget(ElementId::Frame1)->isVisible();
        seen.label4 = label(ElementId::Label4)->text();
        seen.window = form->grab().toImage();
        QTest::keyClick(box, key);
    }

    void typeInto(ElementId id, const QString& text) {
        QLineEdit* edit = list(id)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    bool showsHand() const { return form->cursor().shape() == Qt::BitmapCursor; }
};

// ---- The window -------------------------------------------------------------

TEST_F(QtWindow, WindowIsFixedSizeTopmostWithOnlyACloseButton) {
    EXPECT_EQ(form->windowTitle(), "Brivana");
    EXPECT_FALSE(form->windowIcon().isNull());
    const QSize client(brivana::window::twipsToPixels(4020, toolkit.dpi()),
                       brivana::window::twipsToPixels(4890, toolkit.dpi()));
    EXPECT_EQ(form->size(), client);
    EXPECT_EQ(form->minimumSize(), client);
    EXPECT_EQ(form->maximumSize(), client);

    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(QtWindow, StartsWithFilledListsFocusInTheAgeListAndNothingElseShown) {
    EXPECT_EQ(list(ElementId::Combo1)->count(), 28);
    EXPECT_EQ(list(ElementId::Combo1)->currentText(), "18");
    EXPECT_EQ(list(ElementId::Combo2)->count(), 12);
    EXPECT_EQ(list(ElementId::Combo2)->currentText(), "Gennaio");
    EXPECT_TRUE(list(ElementId::Combo1)->hasFocus());
    EXPECT_FALSE(widget(ElementId::Frame1)->isVisible());
    EXPECT_FALSE(widget(ElementId::Command1)->isVisible());
    EXPECT_TRUE(label(ElementId::Image1)->pixmap().isNull());
}

TEST_F(QtWindow, TabMovesBetweenTheTwoListsOnly) {
    const std::vector<ElementId> expected{ElementId::Combo2, ElementId::Combo1, ElementId::Combo2};
    for (ElementId next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(list(next)->hasFocus())
            << nameOf(next) << " should have the focus, "
            << QApplication::focusWidget()->objectName().toStdString() << " has it";
    }
}

TEST_F(QtWindow, EnterInTheWindowDoesNothing) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(form, Qt::Key_Enter);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(label(ElementId::Image1)->pixmap().isNull());
    EXPECT_TRUE(events.clicks.empty());
}

TEST(QtWindowColours, TextsStayDarkOnTheLightPictureUnderADarkDesktopScheme) {
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    {
        QtToolkit toolkit;
        for (ElementId id : {ElementId::Label1, ElementId::Label2, ElementId::Label3}) {
            EXPECT_LT(toolkit.widget(id)->palette().color(QPalette::WindowText).lightness(), 64)
                << nameOf(id);
        }
    }
    QApplication::setPalette(desktop);
}

// ---- The elements as designed, in pixels at 96 dpi ----------------------------

struct DesignedWidget {
    ElementId id;
    QRect pixels;     // relative to the parent, 15 twips to the pixel
    ElementId parent; // Form1: the window itself
    double points;    // 0: the element shows no text
    bool bold;
    QColor textColour; // invalid: the style's dark label text
    QColor fill;       // rectangles; invalid: outline only
    Qt::Alignment horizontal;
};

const QColor kNoColour;

// clang-format off
const DesignedWidget kDesignedWidgets[] = {
    {ElementId::Frame1,   {8, 160, 257, 65},  ElementId::Form1,  8.25, true,  kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Label6,   {0, 40, 249, 25},   ElementId::Frame1, 13.5, true,  QColor(255, 255, 255), kNoColour,             Qt::AlignHCenter},
    {ElementId::Shape5,   {0, 40, 257, 25},   ElementId::Frame1, 0,    false, kNoColour,             QColor(0, 0, 255),     Qt::AlignLeft},
    {ElementId::Label4,   {0, 16, 249, 25},   ElementId::Frame1, 8.25, false, kNoColour,             kNoColour,             Qt::AlignHCenter},
    {ElementId::Combo2,   {176, 56, 73, 21},  ElementId::Form1,  8.25, false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Command1, {80, 192, 97, 25},  ElementId::Form1,  8.25, false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Combo1,   {176, 16, 41, 21},  ElementId::Form1,  8.25, false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Shape4,   {0, 104, 273, 193}, ElementId::Form1,  0,    false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Label3,   {0, 88, 97, 17},    ElementId::Form1,  9.75, true,  kNoColour,             kNoColour,             Qt::AlignHCenter},
    {ElementId::Image2,   {0, 0, 273, 105},   ElementId::Form1,  0,    false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Image1,   {0, 104, 273, 193}, ElementId::Form1,  0,    false, kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Label5,   {16, 294, 241, 33}, ElementId::Form1,  9.75, true,  QColor(255, 255, 0),   kNoColour,             Qt::AlignHCenter},
    {ElementId::Shape3,   {0, 296, 273, 33},  ElementId::Form1,  0,    false, kNoColour,             QColor(0, 0, 192),     Qt::AlignLeft},
    {ElementId::Shape2,   {0, 88, 97, 17},    ElementId::Form1,  0,    false, kNoColour,             QColor(192, 255, 192), Qt::AlignLeft},
    {ElementId::Label2,   {16, 56, 145, 17},  ElementId::Form1,  8.25, true,  kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Label1,   {16, 19, 129, 17},  ElementId::Form1,  8.25, true,  kNoColour,             kNoColour,             Qt::AlignLeft},
    {ElementId::Shape1,   {0, 0, 273, 105},   ElementId::Form1,  0,    false, kNoColour,             kNoColour,             Qt::AlignLeft},
};
// clang-format on

std::string describe(const QRect& rect) {
    return std::to_string(rect.x()) + ", " + std::to_string(rect.y()) + ", " +
           std::to_string(rect.width()) + " x " + std::to_string(rect.height());
}

TEST_F(QtWindow, EveryElementSitsWhereDesignedInItsFontAndColours) {
    ASSERT_EQ(toolkit.dpi(), 96.0) << "the pixels below are written for 96 dpi";
    for (const DesignedWidget& designed : kDesignedWidgets) {
        SCOPED_TRACE(nameOf(designed.id));
        QWidget* element = widget(designed.id);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->parentWidget(), widget(designed.parent)) << "parent";
        EXPECT_EQ(describe(element->geometry()), describe(designed.pixels)) << "place";
        if (designed.points > 0) {
            EXPECT_EQ(element->font().pointSizeF(), designed.points) << "font size";
            EXPECT_EQ(element->font().bold(), designed.bold) << "bold";
        }
        if (auto* text = qobject_cast<QLabel*>(element); text && designed.points > 0) {
            const QColor colour = text->palette().color(QPalette::WindowText);
            if (designed.textColour.isValid()) {
                EXPECT_EQ(colour.name().toStdString(), designed.textColour.name().toStdString());
            } else {
                EXPECT_LT(colour.lightness(), 64) << colour.name().toStdString();
            }
            EXPECT_EQ(text->alignment() & Qt::AlignHorizontal_Mask, designed.horizontal);
        }
        if (designed.id == ElementId::Shape1 || designed.id == ElementId::Shape2 ||
            designed.id == ElementId::Shape3 || designed.id == ElementId::Shape4 ||
            designed.id == ElementId::Shape5) {
            // Drawn on its own over nothing: a thin black outline, then the
            // fill or, for an outline only, nothing.
            QImage drawn(element->size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            element->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::black)) << "outline";
            const QColor inside = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
            if (designed.fill.isValid()) {
                EXPECT_EQ(inside.name().toStdString(), designed.fill.name().toStdString())
                    << "fill";
            } else {
                EXPECT_EQ(inside.alpha(), 0)
                    << "an outline only, filled " << inside.name().toStdString();
            }
        }
    }
}

// Of the elements with a tab index only the lists and the (hidden) button can
// take the focus; the window's focus chain meets them in the designed order.
TEST_F(QtWindow, TheFocusChainMeetsTheListsAndTheButtonInTheDesignedOrder) {
    const std::vector<ElementId> designed{ElementId::Combo1, ElementId::Combo2,
                                          ElementId::Command1};
    std::vector<std::string> chain;
    QWidget* next = form;
    do {
        for (const ElementId id : designed) {
            if (next == widget(id)) {
                chain.push_back(nameOf(id));
            }
        }
        next = next->nextInFocusChain();
    } while (next != form);
    EXPECT_EQ(chain, (std::vector<std::string>{"Combo1", "Combo2", "Command1"}));
}

// ---- Mouse regions ----------------------------------------------------------

struct RegionCase {
    int x; // twips
    int y;
    std::optional<ElementId> target;
};

TEST_F(QtWindow, MouseMovementsGoToTheElementOnTopAtThatPoint) {
    const RegionCase cases[] = {
        {30, 30, ElementId::Image2},     {4005, 1545, ElementId::Image2},
        {600, 400, ElementId::Image2}, // over the age label: the picture lies above it
        {600, 900, ElementId::Image2}, // over the month label
        {0, 1320, ElementId::Label3},    {1440, 1320, ElementId::Label3}, // corners
        {0, 1560, ElementId::Label3},    {1440, 1560, ElementId::Label3},
        {1455, 1320, ElementId::Image2}, // just right of the label
        {2000, 1560, ElementId::Image2}, // the strip where both pictures overlap
        {2000, 1575, ElementId::Image1}, {30, 4425, ElementId::Image1},
        {2000, 4500, ElementId::Label5}, // the credit line
        {60, 4600, std::nullopt},        // the bottom band beside it
        {2700, 300, std::nullopt},       // the age list reports nothing here
    };
    for (const RegionCase& c : cases) {
        // Start from a point with no mouse reaction, so every case is a move.
        moveTo(at(60, 4700));
        events.moves.clear();
        moveTo(at(c.x, c.y));
        std::optional<ElementId> got;
        if (!events.moves.empty()) {
            got = events.moves.back();
        }
        EXPECT_EQ(nameOf(got), nameOf(c.target)) << "at (" << c.x << ", " << c.y << ") twips";
    }
}

TEST_F(QtWindow, ClickOnTheConfirmLabelNeedsPressAndReleaseOnIt) {
    QTest::mousePress(form, Qt::LeftButton, {}, rectOf(ElementId::Label3).center());
    QTest::mouseRelease(form, Qt::LeftButton, {}, at(2000, 3000));
    EXPECT_TRUE(label(ElementId::Image1)->pixmap().isNull());
    QTest::mouseClick(form, Qt::RightButton, {}, rectOf(ElementId::Label3).center());
    EXPECT_TRUE(label(ElementId::Image1)->pixmap().isNull());
    clickAt(at(0, 1560)); // bottom-left corner of the label
    EXPECT_FALSE(label(ElementId::Image1)->pixmap().isNull());
    EXPECT_EQ(events.clicks, std::vector{ElementId::Label3});
}

// Counts the double-click events a widget receives.
class DoubleClickCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::MouseButtonDblClick ? 1 : 0;
        return false;
    }
};

TEST_F(QtWindow, EachClickOfADoubleClickConfirmsWithTheListsAsTheyAreThen) {
    // Between the two clicks the user presses Down in the month list: 18 and
    // January is a girl, 18 and February a boy.
    QComboBox* months = list(ElementId::Combo2);
    events.afterClick = [&] {
        if (events.clicks.size() == 1) {
            ASSERT_EQ(label(ElementId::Image1)->accessibleName(), "Femminuccia");
            months->setFocus();
            QTest::keyClick(months, Qt::Key_Down);
            ASSERT_EQ(months->currentText(), "Febbraio");
        }
    };
    DoubleClickCounter doubleClicks;
    form->installEventFilter(&doubleClicks);

    // The pointer rests on "CONFERMA"; the clicks go through the window
    // system, where Qt itself makes the second press a double click: both
    // presses carry the same time.
    const QPoint confirmPoint = rectOf(ElementId::Label3).center();
    moveTo(confirmPoint);
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, confirmPoint);

    EXPECT_EQ(doubleClicks.count, 1) << "the second press was not a double click";
    EXPECT_EQ(events.clicks, (std::vector{ElementId::Label3, ElementId::Label3}));
    EXPECT_EQ(label(ElementId::Image1)->accessibleName(), "Maschietto");
}

// ---- Hover ------------------------------------------------------------------

TEST_F(QtWindow, HandOverTheConfirmLabelArrowOverThePicturesWhichTheTopBandAlsoClears) {
    confirm();
    QLabel* result = label(ElementId::Image1);
    ASSERT_FALSE(result->pixmap().isNull());

    moveTo(rectOf(ElementId::Label3).center());
    ASSERT_TRUE(showsHand());
    EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(form->cursor().hotSpot(), QPoint(12, 1));
    // The lists keep their own cursors meanwhile.
    EXPECT_EQ(list(ElementId::Combo1)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(list(ElementId::Combo1)->lineEdit()->cursor().shape(), Qt::IBeamCursor);

    moveTo(at(60, 4600)); // the bottom band has no reaction: the hand stays
    EXPECT_TRUE(showsHand());
    moveTo(at(2000, 3000)); // down into the result area
    EXPECT_FALSE(showsHand());
    EXPECT_FALSE(result->pixmap().isNull());

    moveTo(rectOf(ElementId::Label3).center());
    EXPECT_TRUE(showsHand());
    moveTo(at(2000, 1565)); // the overlap strip belongs to the top band
    EXPECT_FALSE(showsHand());
    EXPECT_TRUE(result->pixmap().isNull());
}

// ---- Confirm ----------------------------------------------------------------

TEST_F(QtWindow, ConfirmShowsTheOutcomesPictureScaledToTheWholeArea) {
    confirm();
    QLabel* result = label(ElementId::Image1);
    EXPECT_EQ(result->pixmap().size(), QSize(160, 120));
    EXPECT_TRUE(result->hasScaledContents());
    EXPECT_EQ(result->geometry(), rectOf(ElementId::Image1));
    EXPECT_EQ(result->accessibleName(), "Femminuccia");

    // The keyboard picks February: 18 and February is a boy.
    list(ElementId::Combo2)->setFocus();
    QTest::keyClick(list(ElementId::Combo2), Qt::Key_Down);
    ASSERT_EQ(list(ElementId::Combo2)->currentText(), "Febbraio");
    confirm();
    EXPECT_EQ(result->accessibleName(), "Maschietto");
}

struct TypedCase {
    const char* text;
    int index;
};

TEST_F(QtWindow, ATypedTextSelectsTheEntryWithExactlyThatTextOrNone) {
    const TypedCase cases[] = {
        {"30", 12}, {"99", -1}, {"3", -1}, {"", -1}, {" 30", -1}, {"18", 0}, {"45", 27},
    };
    for (const TypedCase& c : cases) {
        typeInto(ElementId::Combo1, c.text);
        EXPECT_EQ(toolkit.listIndex(ElementId::Combo1), c.index) << '"' << c.text << '"';
        EXPECT_EQ(list(ElementId::Combo1)->currentText(), c.text)
            << "typing never changes the text";
    }
    const TypedCase months[] = {{"Marzo", 2}, {"marzo", -1}, {"Marz", -1}, {"Dicembre", 11}};
    for (const TypedCase& c : months) {
        typeInto(ElementId::Combo2, c.text);
        EXPECT_EQ(toolkit.listIndex(ElementId::Combo2), c.index) << '"' << c.text << '"';
    }
}

TEST_F(QtWindow, TypingAndEnterNeverAddAnEntry) {
    typeInto(ElementId::Combo1, "99");
    QTest::keyClick(list(ElementId::Combo1)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(list(ElementId::Combo1)->count(), 28);
    EXPECT_EQ(list(ElementId::Combo1)->findText("99"), -1);
    EXPECT_EQ(toolkit.listIndex(ElementId::Combo1), -1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtWindow, TheListsEditingMenuIsInItalian) {
    const QStringList expected = {"Annulla", "Ripeti",  "Taglia",         "Copia",
                                  "Incolla", "Elimina", "Seleziona tutto"};
    for (const ElementId id : {ElementId::Combo1, ElementId::Combo2}) {
        const std::unique_ptr<QMenu> menu(list(id)->lineEdit()->createStandardContextMenu());
        QStringList captions;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // Drop the mnemonic marker and the shortcut shown after a tab.
            captions << action->text().section('\t', 0, 0).remove('&');
        }
        EXPECT_EQ(captions, expected);
    }
}

TEST_F(QtWindow, AfterAnEditTheConfirmPredictsOnlyForTheEntryShown) {
    typeInto(ElementId::Combo2, "Febbraio"); // typed, not picked: still an exact entry
    confirm();
    EXPECT_EQ(label(ElementId::Image1)->accessibleName(), "Maschietto");
    typeInto(ElementId::Combo2, "Febbraio!"); // no entry: a warning, never a prediction
    const BoxSeen seen = confirmAnsweringWith(Qt::Key_Return);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(label(ElementId::Image1)->accessibleName(), "Maschietto");
}

struct WarningCase {
    const char* name;
    ElementId typedList;
    const char* typed;
    Qt::Key answer;
    const char* warning;
};

TEST_F(QtWindow, AWarningShowsPanelAndBoxThenResetsTheListWhateverTheAnswer) {
    const WarningCase cases[] = {
        {"age, Enter", ElementId::Combo1, "99", Qt::Key_Return,
         "Inserire un Età compresa fra i 18 e i 45 anni!"},
        {"age, Escape", ElementId::Combo1, "", Qt::Key_Escape,
         "Inserire un Età compresa fra i 18 e i 45 anni!"},
        {"month, Enter", ElementId::Combo2, "Marzolino", Qt::Key_Return,
         "Scegliere un Mese dall'elenco"},
        {"month, Escape", ElementId::Combo2, "gennaio", Qt::Key_Escape,
         "Scegliere un Mese dall'elenco"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        list(ElementId::Combo1)->setCurrentIndex(5); // 23 years
        list(ElementId::Combo2)->setCurrentIndex(3); // April
        typeInto(c.typedList, QString::fromUtf8(c.typed));

        const BoxSeen seen = confirmAnsweringWith(c.answer);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.title, "ATTENZIONE");
        EXPECT_EQ(seen.text, QString::fromUtf8(c.warning));
        EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.buttonTexts, QStringList({"OK", "Annulla"}));
        EXPECT_TRUE(seen.panelVisible);
        EXPECT_EQ(seen.label4, QString::fromUtf8(c.warning));

        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(widget(ElementId::Frame1)->isVisible());
        EXPECT_EQ(label(ElementId::Label4)->text(), QString::fromUtf8(c.warning));
        const bool age = c.typedList == ElementId::Combo1;
        EXPECT_EQ(list(ElementId::Combo1)->currentText(), age ? "18" : "23");
        EXPECT_EQ(list(ElementId::Combo2)->currentText(), age ? "Aprile" : "Gennaio");
        EXPECT_TRUE(label(ElementId::Image1)->pixmap().isNull());
    }
}

TEST_F(QtWindow, AWarningLeavesAShownPictureInPlace) {
    confirm();
    typeInto(ElementId::Combo1, "17");
    const BoxSeen seen = confirmAnsweringWith(Qt::Key_Return);
    ASSERT_TRUE(seen.opened);
    EXPECT_FALSE(label(ElementId::Image1)->pixmap().isNull());
    EXPECT_EQ(label(ElementId::Image1)->accessibleName(), "Femminuccia");
}

TEST_F(QtWindow, BothListsTypedGiveTheAgeWarningThenTheMonthWarning) {
    typeInto(ElementId::Combo1, "x");
    typeInto(ElementId::Combo2, "y");
    EXPECT_EQ(confirmAnsweringWith(Qt::Key_Return).text,
              QString::fromUtf8("Inserire un Età compresa fra i 18 e i 45 anni!"));
    EXPECT_EQ(list(ElementId::Combo2)->currentText(), "y");
    EXPECT_EQ(confirmAnsweringWith(Qt::Key_Return).text, "Scegliere un Mese dall'elenco");
    EXPECT_EQ(list(ElementId::Combo1)->currentText(), "18");
    EXPECT_EQ(list(ElementId::Combo2)->currentText(), "Gennaio");
}

// ---- Accessibility ----------------------------------------------------------

QAccessibleInterface* accessibleOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

std::vector<QAccessibleInterface*> childrenOf(QAccessibleInterface* parent) {
    const int count = parent->childCount();
    std::vector<QAccessibleInterface*> children;
    children.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        children.push_back(parent->child(index));
    }
    return children;
}

// Every interface under `root`, `root` included.
std::vector<QAccessibleInterface*> treeUnder(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> all{root};
    for (std::size_t next = 0; next < all.size(); ++next) {
        for (QAccessibleInterface* child : childrenOf(all[next])) {
            if (child) {
                all.push_back(child);
            }
        }
    }
    return all;
}

struct ShownElement {
    QAccessible::Role role;
    const char* name;
    bool visible;
};

TEST_F(QtWindow, AssistiveTechnologyReadsTheWindowsElementsInReadingOrder) {
    QAccessibleInterface* window = accessibleOf(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Brivana");

    // Each label before its list, then the confirm control, the result and
    // the panel (not visible until they show something), the credit line,
    // and last the result's announcer, which is only ever heard.
    const ShownElement expected[] = {
        {QAccessible::StaticText, "Età del Concepimento", true},
        {QAccessible::ComboBox, "Età del Concepimento", true},
        {QAccessible::StaticText, "Mese del Concepimento", true},
        {QAccessible::ComboBox, "Mese del Concepimento", true},
        {QAccessible::PushButton, "CONFERMA", true},
        {QAccessible::Graphic, "", false},
        {QAccessible::Grouping, "ATTENZIONE", false},
        {QAccessible::StaticText, brivana::window::kCreditLine.data(), true},
        {QAccessible::Notification, "", false},
    };
    const std::vector<QAccessibleInterface*> children = childrenOf(window);
    ASSERT_EQ(children.size(), std::size(expected));
    for (std::size_t index = 0; index < children.size(); ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* child = children[index];
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent(), window);
        EXPECT_EQ(window->indexOfChild(child), static_cast<int>(index));
        EXPECT_EQ(child->role(), expected[index].role);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromUtf8(expected[index].name));
        EXPECT_EQ(!child->state().invisible, expected[index].visible);
    }

    // The lists: named by their labels, the text shown as their value, the
    // label named as their label.
    QAccessibleInterface* ages = accessibleOf(list(ElementId::Combo1));
    EXPECT_EQ(ages->text(QAccessible::Value), "18");
    EXPECT_EQ(accessibleOf(list(ElementId::Combo2))->text(QAccessible::Value), "Gennaio");
    EXPECT_EQ(ages->childCount(), 2);
    EXPECT_EQ(ages->child(1)->object(), list(ElementId::Combo1)->lineEdit());
    EXPECT_EQ(ages->child(1)->text(QAccessible::Name), QString::fromUtf8("Età del Concepimento"));
    const auto labelledBy = ages->relations(QAccessible::Label);
    ASSERT_EQ(labelledBy.size(), 1);
    EXPECT_EQ(labelledBy.front().first->object(), widget(ElementId::Label1));
}

TEST_F(QtWindow, NoInternalNameIsReadOutAndTheHiddenButtonIsNotThere) {
    QStringList internalNames{QString::fromUtf8(kForm.name.data())};
    for (const auto& spec : brivana::window::kLayout) {
        internalNames << QString::fromUtf8(spec.name.data(),
                                           static_cast<qsizetype>(spec.name.size()));
    }
    const auto checkTree = [&](const char* when) {
        SCOPED_TRACE(when);
        int buttons = 0;
        for (QAccessibleInterface* node : treeUnder(accessibleOf(form))) {
            for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description,
                                                 QAccessible::Value, QAccessible::Help}) {
                EXPECT_FALSE(internalNames.contains(node->text(kind)))
                    << node->text(kind).toStdString();
            }
            EXPECT_NE(node->object(), widget(ElementId::Command1));
            buttons += node->role() == QAccessible::PushButton ? 1 : 0;
            // Nothing invisible offers an action to press.
            if (node->state().invisible && node->actionInterface()) {
                EXPECT_FALSE(node->actionInterface()->actionNames().contains(
                    QAccessibleActionInterface::pressAction()))
                    << node->text(QAccessible::Name).toStdString();
            }
        }
        EXPECT_EQ(buttons, 1) << "only CONFERMA is a button";
    };
    checkTree("at start-up, the panel's text not yet set");
    typeInto(ElementId::Combo1, "99");
    ASSERT_TRUE(confirmAnsweringWith(Qt::Key_Return).opened);
    checkTree("after a warning");
}

TEST_F(QtWindow, TheWarningPanelsTextIsReadableWhileItShows) {
    QAccessibleInterface* panel = accessibleOf(widget(ElementId::Frame1));
    EXPECT_EQ(panel->text(QAccessible::Name), "ATTENZIONE");
    EXPECT_TRUE(panel->state().invisible);

    typeInto(ElementId::Combo2, "Brumaio");
    BoxSeen seen;
    QStringList textsWhileShown;
    bool panelShown = false;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, form, [&] {
        panelShown = !panel->state().invisible;
        for (QAccessibleInterface* child : childrenOf(panel)) {
            if (!child->state().invisible) {
                textsWhileShown << child->text(QAccessible::Name);
            }
        }
        inspectBox(seen, Qt::Key_Return);
    });
    answer.start(0);
    confirm();
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(textsWhileShown, QStringList({"Scegliere un Mese dall'elenco", "Premi ENTER"}));
    EXPECT_TRUE(panel->state().invisible);
}

// What assistive technology reads of the result area, asked afresh each time
// as a screen reader does.
struct ResultRead {
    bool visible;
    QString name;
    QAccessible::Id id;
};

TEST_F(QtWindow, TheResultAreaIsAGraphicNamedAfterItsPictureAndNotVisibleWhileEmpty) {
    const auto read = [&] {
        QAccessibleInterface* result = childrenOf(accessibleOf(form))[5];
        EXPECT_EQ(result->object(), widget(ElementId::Image1));
        EXPECT_EQ(result->role(), QAccessible::Graphic);
        return ResultRead{!result->state().invisible, result->text(QAccessible::Name),
                          QAccessible::uniqueId(result)};
    };
    const ResultRead empty = read();
    EXPECT_FALSE(empty.visible);
    EXPECT_EQ(empty.name, "");

    confirm(); // 18, January
    const ResultRead girl = read();
    EXPECT_TRUE(girl.visible);
    EXPECT_EQ(girl.name, "Femminuccia");
    // Screen readers keep what they once read of an object: a picture shown
    // in the empty area comes as a new object, read afresh as visible.
    EXPECT_NE(girl.id, empty.id);

    list(ElementId::Combo2)->setCurrentIndex(1);
    confirm(); // 18, February: the same object, renamed
    const ResultRead boy = read();
    EXPECT_EQ(boy.name, "Maschietto");
    EXPECT_EQ(boy.id, girl.id);

    moveTo(at(2000, 500)); // the top band clears the result
    const ResultRead cleared = read();
    EXPECT_FALSE(cleared.visible);
    EXPECT_EQ(cleared.name, "");

    confirm();
    const ResultRead again = read();
    EXPECT_TRUE(again.visible);
    EXPECT_EQ(again.name, "Maschietto");
    EXPECT_NE(again.id, boy.id);
}

struct AnnouncementStep {
    const char* what;
    std::function<void()> act;
    QStringList heard;
};

TEST_F(QtWindow, EveryConfirmAnnouncesTheResultWhileTheFocusStaysInTheList) {
    // The window's last accessible child announces results.
    QAccessibleInterface* announcer = childrenOf(accessibleOf(form)).back();
    ASSERT_EQ(announcer->role(), QAccessible::Notification);
    QSignalSpy announced(announcer->object(), SIGNAL(announced(QString)));
    const auto heard = [&] {
        QStringList words;
        for (const QList<QVariant>& call : announced) {
            words << call.at(0).toString();
            EXPECT_EQ(announcer->text(QAccessible::Name), words.back());
        }
        announced.clear();
        return words;
    };
    QAccessibleActionInterface* conferma =
        accessibleOf(widget(ElementId::Label3))->actionInterface();
    const auto press = [conferma] {
        conferma->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    };
    const AnnouncementStep steps[] = {
        {"a click, 18 and January", [this] { confirm(); }, {"Femminuccia"}},
        {"the same picture again", [this] { confirm(); }, {"Femminuccia"}},
        {"the press action, 18 and February",
         [&] {
             list(ElementId::Combo2)->setCurrentIndex(1);
             press();
         },
         {"Maschietto"}},
        {"the result cleared", [this] { moveTo(at(2000, 500)); }, {}},
        {"a warning",
         [this] {
             typeInto(ElementId::Combo1, "99");
             ASSERT_TRUE(confirmAnsweringWith(Qt::Key_Return).opened);
         },
         {}},
        {"the press after the warning", press, {"Maschietto"}},
    };
    for (const AnnouncementStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(heard(), step.heard);
        // The window's focus, also while the offscreen platform leaves it inactive.
        const QWidget* focus = form->focusWidget();
        EXPECT_TRUE(focus && (list(ElementId::Combo1)->isAncestorOf(focus) ||
                              list(ElementId::Combo2)->isAncestorOf(focus)))
            << "the focus is on " << (focus ? focus->objectName().toStdString() : "nothing");
    }
}

TEST_F(QtWindow, ConfermaIsAButtonWhosePressRunsTheConfirmOnceTheEventLoopTurns) {
    QAccessibleInterface* conferma = accessibleOf(widget(ElementId::Label3));
    ASSERT_NE(conferma, nullptr);
    EXPECT_EQ(conferma->role(), QAccessible::PushButton);
    EXPECT_EQ(conferma->text(QAccessible::Name), "CONFERMA");
    EXPECT_FALSE(conferma->state().focusable) << "it stays a label that takes no focus";
    QAccessibleActionInterface* actions = conferma->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_EQ(actions->localizedActionName(QAccessibleActionInterface::pressAction()), "Premi");
    EXPECT_EQ(widget(ElementId::Label3)->focusPolicy(), Qt::NoFocus);

    const struct {
        int monthIndex;
        const char* picture;
    } cases[] = {{0, "Femminuccia"}, {1, "Maschietto"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        events.clicks.clear();
        list(ElementId::Combo2)->setCurrentIndex(c.monthIndex);
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(events.clicks.empty()) << "the press ran before the event loop turned";
        QCoreApplication::processEvents();
        EXPECT_EQ(events.clicks, std::vector{ElementId::Label3});
        EXPECT_EQ(label(ElementId::Image1)->accessibleName(), c.picture);
    }
}

TEST_F(QtWindow, APressWithAWarningDueReturnsBeforeTheBoxAndOnlyOneBoxOpens) {
    QAccessibleActionInterface* conferma =
        accessibleOf(widget(ElementId::Label3))->actionInterface();
    typeInto(ElementId::Combo1, "99");

    // Had the press waited for the box, this timer would fire inside it and
    // close it, so that the test ends instead of waiting for an answer.
    bool pressWaitedForTheBox = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, form, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            pressWaitedForTheBox = true;
            box->close();
        }
    });
    watchdog.start(0);
    conferma->doAction(QAccessibleActionInterface::pressAction());
    watchdog.stop();
    ASSERT_FALSE(pressWaitedForTheBox) << "the press returned only once the box was closed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // While the box is open a second press, like a click on the window, does
    // nothing: the box is answered once and no second box follows.
    BoxSeen seen;
    int boxes = 0;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, form, [&] {
        if (QApplication::activeModalWidget() && boxes++ == 0) {
            conferma->doAction(QAccessibleActionInterface::pressAction());
            QCoreApplication::processEvents();
            inspectBox(seen, Qt::Key_Return);
        }
    });
    answer.start();
    QTest::qWait(50);
    answer.stop();
    QTest::qWait(50);

    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seen.text, QString::fromUtf8("Inserire un Età compresa fra i 18 e i 45 anni!"));
    EXPECT_TRUE(seen.panelVisible);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(list(ElementId::Combo1)->currentText(), "18");
    EXPECT_EQ(events.clicks, std::vector{ElementId::Label3});
}

TEST_F(QtWindow, TextSetThroughAssistiveTechnologySelectsTheEntryAsTypedTextDoes) {
    const TypedCase cases[] = {{"Febbraio", 1}, {"febbraio", -1}, {"Dicembre", 11}};
    QAccessibleInterface* field = accessibleOf(list(ElementId::Combo2)->lineEdit());
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    for (const TypedCase& c : cases) {
        const int length = field->textInterface()->characterCount();
        field->editableTextInterface()->replaceText(0, length, QString::fromUtf8(c.text));
        EXPECT_EQ(list(ElementId::Combo2)->currentText(), c.text);
        EXPECT_EQ(toolkit.listIndex(ElementId::Combo2), c.index) << '"' << c.text << '"';
    }
}

// ---- At the screen's scale --------------------------------------------------

// CTest runs these cases again at the scales of high-resolution screens
// (QT_SCALE_FACTOR), where one pixel of the 96-dpi window covers more screen
// pixels.
double screenScale() {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
               : 1.0;
}

// A rectangle of the 96-dpi window on a screen at `scale`, both edges rounded.
QRect scaledEdges(const QRect& pixels, double scale) {
    const auto edge = [scale](int value) {
        return qRound(value * scale);
    };
    return QRect(
        QPoint(edge(pixels.left()), edge(pixels.top())),
        QPoint(edge(pixels.left() + pixels.width()) - 1, edge(pixels.top() + pixels.height()) - 1));
}

const DesignedWidget& designed(ElementId id) {
    return *std::find_if(std::begin(kDesignedWidgets), std::end(kDesignedWidgets),
                         [id](const DesignedWidget& widget) { return widget.id == id; });
}

// The element's designed rectangle at 96 dpi in the window's client area.
QRect designedInWindow(ElementId id) {
    const DesignedWidget& element = designed(id);
    return element.parent == ElementId::Form1
               ? element.pixels
               : element.pixels.translated(designed(element.parent).pixels.topLeft());
}

TEST_F(QtWindow, AssistiveTechnologyFindsEveryElementAtItsScreenPixels) {
    ASSERT_EQ(toolkit.dpi(), 96.0) << "the designed pixels are written for 96 dpi";
    const double scale = screenScale();
    ASSERT_DOUBLE_EQ(form->devicePixelRatio(), scale);
    QAccessibleInterface* window = accessibleOf(form);
    const QRect windowOnScreen = window->rect();
    const QPoint windowPlace = form->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(
        describe(windowOnScreen),
        describe(QRect(QPoint(qRound(windowPlace.x() * scale), qRound(windowPlace.y() * scale)),
                       QSize(qRound(268 * scale), qRound(326 * scale)))));

    const ElementId exposed[] = {ElementId::Label1, ElementId::Combo1, ElementId::Label2,
                                 ElementId::Combo2, ElementId::Label3, ElementId::Image1,
                                 ElementId::Frame1, ElementId::Label5, ElementId::Label4,
                                 ElementId::Label6};
    for (const ElementId id : exposed) {
        SCOPED_TRACE(nameOf(id));
        const QRect onScreen = accessibleOf(widget(id))->rect();
        EXPECT_EQ(describe(onScreen.translated(-windowOnScreen.topLeft())),
                  describe(scaledEdges(designedInWindow(id), scale)));
    }

    // Hit testing is in screen pixels too: the middle of CONFERMA is CONFERMA.
    const QRect conferma = accessibleOf(widget(ElementId::Label3))->rect();
    QAccessibleInterface* hit = window->childAt(conferma.center().x(), conferma.center().y());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object(), widget(ElementId::Label3));

    // A list's text field lies inside the list, its first letter at its start.
    for (const ElementId id : {ElementId::Combo1, ElementId::Combo2}) {
        SCOPED_TRACE(nameOf(id));
        const QRect listOnScreen = accessibleOf(widget(id))->rect();
        QAccessibleInterface* field = accessibleOf(list(id)->lineEdit());
        EXPECT_TRUE(listOnScreen.contains(field->rect())) << describe(field->rect());
        const QRect firstLetter = field->textInterface()->characterRect(0);
        EXPECT_TRUE(field->rect().contains(firstLetter)) << describe(firstLetter);
        EXPECT_EQ(field->textInterface()->offsetAtPoint(firstLetter.center()), 0);
    }
}

// One pixel per 96 dpi, rounded: the outline grows with the window.
TEST_F(QtWindow, RectangleOutlinesAreOnePixelPer96DpiRounded) {
    const double scale = screenScale();
    const struct {
        double scale;
        int outline; // device pixels
    } widths[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {2, 2}};
    const auto width = std::find_if(std::begin(widths), std::end(widths),
                                    [scale](const auto& known) { return known.scale == scale; });
    ASSERT_NE(width, std::end(widths)) << "no outline width written for scale " << scale;
    for (const ElementId id : {ElementId::Shape1, ElementId::Shape2, ElementId::Shape3,
                               ElementId::Shape4, ElementId::Shape5}) {
        SCOPED_TRACE(nameOf(id));
        QWidget* shape = widget(id);
        QImage drawn(shape->size() * scale, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        shape->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const int middleX = drawn.width() / 2;
        const int middleY = drawn.height() / 2;
        for (int pixel = 0; pixel < width->outline; ++pixel) {
            EXPECT_EQ(drawn.pixelColor(middleX, pixel), QColor(Qt::black)) << "top " << pixel;
            EXPECT_EQ(drawn.pixelColor(pixel, middleY), QColor(Qt::black)) << "left " << pixel;
            EXPECT_EQ(drawn.pixelColor(middleX, drawn.height() - 1 - pixel), QColor(Qt::black))
                << "bottom " << pixel;
        }
        EXPECT_NE(drawn.pixelColor(middleX, width->outline), QColor(Qt::black)) << "top, inside";
        EXPECT_NE(drawn.pixelColor(width->outline, middleY), QColor(Qt::black)) << "left, inside";
    }
}

// ---- Texts ------------------------------------------------------------------

// CTest runs this case again at the scales of high-resolution screens
// (QT_SCALE_FACTOR), where the fonts are drawn at more pixels than at 96 dpi.
TEST_F(QtWindow, EveryTextFitsItsRectangleOnOneLine) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        ASSERT_DOUBLE_EQ(form->devicePixelRatio(),
                         qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    std::vector<std::pair<ElementId, QString>> texts;
    for (const auto& spec : brivana::window::kLayout) {
        if (spec.kind == brivana::window::ElementKind::Label && spec.id != ElementId::Label4) {
            texts.emplace_back(spec.id, label(spec.id)->text());
        }
    }
    for (const char* warning :
         {"Inserire un Età compresa fra i 18 e i 45 anni!", "Scegliere un Mese dall'elenco"}) {
        texts.emplace_back(ElementId::Label4, QString::fromUtf8(warning));
    }
    for (const auto& [id, text] : texts) {
        QLabel* shown = label(id);
        shown->setText(text);
        const QFontMetricsF metrics(shown->font(), shown);
        const QRect room = shown->contentsRect();
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << text.toStdString();
        EXPECT_LE(metrics.height(), room.height()) << text.toStdString();
        EXPECT_LE(shown->heightForWidth(room.width()), room.height())
            << text.toStdString() << " wraps";
    }
}

// ---- What the window looks like ---------------------------------------------

struct ColourCase {
    const char* region;
    int x; // twips
    int y;
    QColor expected;
};

bool near(QColor got, QColor expected, int tolerance) {
    return std::abs(got.red() - expected.red()) <= tolerance &&
           std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

class QtWindowRendering : public QtWindow {
protected:
    QColor pixel(const QImage& image, int xTwips, int yTwips) const {
        const QPoint point = at(xTwips, yTwips) * image.devicePixelRatio();
        return image.pixelColor(point);
    }

    void expectColours(const QImage& image, std::initializer_list<ColourCase> cases) {
        for (const ColourCase& c : cases) {
            const QColor got = pixel(image, c.x, c.y);
            EXPECT_TRUE(near(got, c.expected, 12))
                << c.region << ": " << got.name().toStdString() << " instead of "
                << c.expected.name().toStdString();
        }
    }

    QImage grab() const { return form->grab().toImage(); }

    // An empty result area shows the background picture through it.
    void expectEmptyResultArea(const QImage& shot) const {
        QImage background;
        const auto jpeg = brivana::resources::backgroundJpeg();
        ASSERT_TRUE(background.loadFromData(
            QByteArrayView(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), "JPG"));
        // The last visible column too: the window decodes only the part of the
        // picture it shows, and that part's edge must match a full decode.
        for (const QPoint point :
             {at(300, 2000), at(2000, 3000), at(3900, 3500), at(4005, 2500), at(4005, 4425)}) {
            EXPECT_EQ(shot.pixelColor(point), background.pixelColor(point))
                << point.x() << "," << point.y();
        }
    }
};

const QColor kConfirmFace(192, 255, 192);
const QColor kBottomBand(0, 0, 192);
const QColor kOrangeBand(255, 189, 131);

TEST_F(QtWindowRendering, StartUpShowsTheBandsTheConfirmFaceAndAnEmptyResultArea) {
    const QImage shot = grab();
    expectColours(shot, {
                            {"orange band", 2000, 100, kOrangeBand},
                            {"orange band right", 3900, 150, kOrangeBand},
                            {"confirm face", 60, 1400, kConfirmFace},
                            {"confirm face right", 1380, 1500, kConfirmFace},
                            {"bottom band", 90, 4700, kBottomBand},
                            {"bottom band right", 3950, 4800, kBottomBand},
                        });
    expectEmptyResultArea(shot);
}

TEST_F(QtWindowRendering, AClearedResultShowsTheBackgroundAgain) {
    confirm();
    moveTo(at(2000, 500));
    expectEmptyResultArea(grab());
}

TEST_F(QtWindowRendering, EachOutcomeFillsTheResultAreaWithItsPicture) {
    confirm(); // 18, January: the girl on a pink ground
    const QImage girl = grab();
    list(ElementId::Combo2)->setCurrentIndex(1);
    confirm(); // 18, February: the boy on a blue ground
    const QImage boy = grab();
    for (const QPoint point : {at(60, 1700), at(3950, 4350), at(2000, 3000)}) {
        const auto g = girl.pixelColor(point);
        const auto b = boy.pixelColor(point);
        EXPECT_NE(g, b) << point.x() << "," << point.y();
    }
    // The corners of the area are the grounds of the pictures.
    const QColor girlCorner = girl.pixelColor(at(2000, 1640));
    const QColor boyCorner = boy.pixelColor(at(2000, 1640));
    EXPECT_GT(girlCorner.red(), girlCorner.blue()) << girlCorner.name().toStdString();
    EXPECT_GT(boyCorner.blue(), boyCorner.red()) << boyCorner.name().toStdString();
    expectColours(
        boy, {{"confirm face", 60, 1400, kConfirmFace}, {"bottom band", 90, 4700, kBottomBand}});
}

TEST_F(QtWindowRendering, TheWarningPanelLiesAcrossTheMiddleBandWhileTheBoxIsOpen) {
    typeInto(ElementId::Combo1, "99");
    const BoxSeen seen = confirmAnsweringWith(Qt::Key_Return);
    ASSERT_TRUE(seen.opened);
    const int left = findElement(ElementId::Frame1)->rect.left;
    const int top = findElement(ElementId::Frame1)->rect.top;
    expectColours(seen.window, {
                                   {"blue bar", left + 60, top + 700, QColor(0, 0, 255)},
                                   {"blue bar right", left + 3780, top + 900, QColor(0, 0, 255)},
                                   {"panel ground", left + 90, top + 300, QColor(255, 255, 255)},
                                   {"confirm face", 60, 1400, kConfirmFace},
                               });
    // Once the box is answered the panel is gone again.
    const QImage after = grab();
    EXPECT_NE(pixel(after, left + 60, top + 700), QColor(0, 0, 255));
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform unless a test run asks for another one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
