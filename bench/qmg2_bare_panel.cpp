// qmg2_bare_panel.cpp - the main panel alone: its resource read by the
// program's panel reader and shown, and nothing else of the program (no
// instance guard, settings file, callbacks or start-up state). What Qt 6
// costs to show this panel; the start-up rows measure the program beside it.
// Run in a directory that holds QuillmereGen2.uir.
#include "platform/qt/PanelReader.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <memory>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const std::unique_ptr<QWidget> panel(PanelReader_Load(QStringLiteral("QuillmereGen2.uir"), nullptr));
    if (panel == nullptr)
        return 1;
    panel->show();
    return QApplication::exec();
}
