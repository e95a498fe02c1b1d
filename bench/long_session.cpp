// A long session in one process: the real window on Qt's offscreen platform,
// driven through its own input events for many confirm-and-hover cycles, with
// the process's memory sampled along the way.
//
//   long_session [CYCLES]     (10000 when not given)
//
// The cycles take turns: a Male result, a Female result, the age warning
// answered with Enter (OK) after the age list's text was typed over, the month
// warning answered with Escape (Cancel) after the same on the month list. Each
// cycle then moves the pointer over the confirm control, the result area and
// the top band, which clears the result. Prints the resident memory and the
// heap in use at each sample and their growth after the warm-up; exits 1 only
// when the window did something other than what the cycle asked for.
#include "resources/resources.h"
#include "window/main_window.h"
#include "window/qt/qt_toolkit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using brivana::core::evaluateConfirm;
using brivana::core::kAgeEntryCount;
using brivana::core::kMonthEntryCount;
using brivana::core::Outcome;
using brivana::core::SelectionIndex;
using brivana::window::ElementId;
using brivana::window::qt::QtToolkit;

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapInUseKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// The middle of an element, in the window's pixels.
QPoint centreOf(const QtToolkit& toolkit, ElementId id) {
    const QWidget* widget = toolkit.widget(id);
    return widget->mapTo(toolkit.window(), widget->rect().center());
}

class Session {
public:
    explicit Session(QtToolkit& toolkit) : toolkit_(toolkit), random_(20261213) {}

    // One cycle; returns false when the window did not do what it should.
    bool cycle(int number) {
        bool ok = true;
        switch (number % 4) {
        case 0:
            ok = predictedCycle(Outcome::Male);
            break;
        case 1:
            ok = predictedCycle(Outcome::Female);
            break;
        case 2:
            ok = warningCycle(ElementId::Combo1, Qt::Key_Enter);
            break;
        case 3:
            ok = warningCycle(ElementId::Combo2, Qt::Key_Escape);
            break;
        }
        return hover() && ok;
    }

private:
    QComboBox* list(ElementId id) const { return qobject_cast<QComboBox*>(toolkit_.widget(id)); }

    bool predictedCycle(Outcome wanted) {
        std::uniform_int_distribution<int> age(0, kAgeEntryCount - 1);
        std::uniform_int_distribution<int> month(0, kMonthEntryCount - 1);
        SelectionIndex a = 0;
        SelectionIndex m = 0;
        do {
            a = static_cast<SelectionIndex>(age(random_));
            m = static_cast<SelectionIndex>(month(random_));
        } while (evaluateConfirm(a, m).outcome() != wanted);
        list(ElementId::Combo1)->setCurrentIndex(a);
        list(ElementId::Combo2)->setCurrentIndex(m);
        boxText_.clear();
        click(ElementId::Label3);
        const auto name =
            brivana::window::resultPictureName(brivana::resources::resultPictureId(wanted));
        return boxText_.isEmpty() && !resultArea()->pixmap().isNull() &&
               resultArea()->accessibleName() ==
                   QString::fromUtf8(name.data(), static_cast<int>(name.size())) &&
               list(ElementId::Combo1)->currentIndex() == a &&
               list(ElementId::Combo2)->currentIndex() == m;
    }

    bool warningCycle(ElementId typedList, Qt::Key answer) {
        // Typed text that is no entry: the list then reports no selection.
        static const QStringList kTyped{QStringLiteral("abc"), QStringLiteral("99"),
                                        QStringLiteral("\u6708\u0416\u00e9")};
        QLineEdit* field = list(typedList)->lineEdit();
        field->setFocus();
        field->selectAll();
        for (const QChar character : kTyped[static_cast<int>(random_() % kTyped.size())]) {
            // Key events that carry the text, as an input method delivers
            // characters that have no key of their own.
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }

        boxText_.clear();
        answerNextBox(answer);
        click(ElementId::Label3);
        const auto expected = typedList == ElementId::Combo1 ? brivana::core::kAgeWarning.text
                                                             : brivana::core::kMonthWarning.text;
        return boxText_ == QString::fromUtf8(expected.data(), static_cast<int>(expected.size())) &&
               list(typedList)->currentIndex() == 0 &&
               list(typedList)->currentText() == list(typedList)->itemText(0);
    }

    // Answers the modal box that the next confirm opens, from inside its own
    // event loop.
    void answerNextBox(Qt::Key key) {
        QTimer::singleShot(0, [this, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                answerNextBox(key);
                return;
            }
            boxText_ = box->text();
            QTest::keyClick(box, key);
        });
    }

    void click(ElementId element) {
        QWindow* window = toolkit_.window()->windowHandle();
        const QPoint point = centreOf(toolkit_, element);
        QTest::mouseMove(window, point);
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        QApplication::processEvents();
    }

    // True when the result area is empty afterwards.
    bool hover() {
        QWindow* window = toolkit_.window()->windowHandle();
        // Over the confirm control (the hand), the result area (the arrow),
        // then the top band's hover area away from the lists (clears).
        QTest::mouseMove(window, centreOf(toolkit_, ElementId::Label3));
        QTest::mouseMove(window, centreOf(toolkit_, ElementId::Image1));
        QTest::mouseMove(window, QPoint(150, 44));
        QApplication::processEvents();
        return resultArea()->pixmap().isNull();
    }

    QLabel* resultArea() const { return qobject_cast<QLabel*>(toolkit_.widget(ElementId::Image1)); }

    QtToolkit& toolkit_;
    std::mt19937 random_;
    QString boxText_;
};

struct Sample {
    int cycle;
    long residentKiB;
    long heapKiB;
};

} // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QtToolkit toolkit;
    brivana::window::MainWindow window(toolkit);
    toolkit.start(window);
    QApplication::processEvents();

    Session session(toolkit);
    const int sampleEvery = std::max(1, cycles / 20);
    std::vector<Sample> samples{{0, residentKiB(), heapInUseKiB()}};
    int wrong = 0;
    std::printf("cycle  resident KiB  heap in use KiB\n");
    std::printf("%5d  %12ld  %15ld\n", 0, samples.back().residentKiB, samples.back().heapKiB);
    for (int i = 1; i <= cycles; ++i) {
        if (!session.cycle(i - 1)) {
            ++wrong;
        }
        if (i % sampleEvery == 0 || i == cycles) {
            samples.push_back({i, residentKiB(), heapInUseKiB()});
            std::printf("%5d  %12ld  %15ld\n", i, samples.back().residentKiB,
                        samples.back().heapKiB);
            std::fflush(stdout);
        }
    }

    // Growth is counted from the first sample after warm-up (fonts, style and
    // both pictures loaded, the box created once), to the end.
    const Sample& warm = samples.size() > 2 ? samples[1] : samples.front();
    const Sample& last = samples.back();
    std::printf("long session: %d cycles, resident memory %ld KiB after %d cycles, %ld KiB at the "
                "end: growth %+ld KiB; heap in use growth %+ld KiB; cycles gone wrong: %d\n",
                cycles, warm.residentKiB, warm.cycle, last.residentKiB,
                last.residentKiB - warm.residentKiB, last.heapKiB - warm.heapKiB, wrong);
    return wrong == 0 ? 0 : 1;
}
