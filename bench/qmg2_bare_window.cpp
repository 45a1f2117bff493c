// qmg2_bare_window.cpp - the least a Qt 6 Widgets program costs to show a
// window: one empty top-level widget of the main panel's size, nothing
// else. The start-up rows measure the program beside it.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(940, 570); // the main panel's size in resources/QuillmereGen2.uir
    window.setWindowTitle(QStringLiteral("Bare Qt 6 window"));
    window.show();
    return QApplication::exec();
}
