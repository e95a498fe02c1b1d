// The floor for start-up time and memory: the least a Qt Widgets program of
// the same size can do. One fixed-size window with the program's client size,
// one label and one editable drop-down list, and nothing else.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(268, 326);

    auto* label = new QLabel(QStringLiteral("Et\u00e0 del Concepimento"), &window);
    label->setGeometry(16, 19, 129, 17);
    auto* list = new QComboBox(&window);
    list->setEditable(true);
    list->setGeometry(176, 16, 41, 21);
    for (int age = 18; age <= 45; ++age) {
        list->addItem(QString::number(age));
    }

    window.show();
    return QApplication::exec();
}
