// PanelWindowQt.cpp - what a panel's window carries beyond its controls
// (platform/ui.h): its title, and its place and size from one start to the
// next.
//
// The geometry goes into an INI file of QSettings in the working directory,
// the station's own folder: each station keeps its window where its
// technician put it, the folder carries it when it is copied, and nothing
// goes into the registry or the user's configuration (which uninstalling
// would leave behind). The settings file of the program is not touched: its
// format is exact and other tools read it.
#include "Translation.h"
#include "UiQt.h"

#include "platform/ui.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <memory>

namespace {

constexpr int failed = -1;
const char geometryName[] = "geometry";

// The settings of `fileName` in the working directory; nullptr for no name.
std::unique_ptr<QSettings> geometryFile(const char *fileName) {
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    return std::make_unique<QSettings>(QDir::current().absoluteFilePath(QString::fromUtf8(fileName)),
                                       QSettings::IniFormat);
}

QString geometryKey(const char *key) {
    return QString::fromUtf8(key != nullptr && *key != '\0' ? key : "panel") + QLatin1Char('/') +
           QLatin1String(geometryName);
}

} // namespace

int SetPanelAttribute(int panel, int attribute, const char *text) {
    QWidget *top = UiQt_PanelWidget(panel);
    if (top == nullptr || attribute != ATTR_TITLE || text == nullptr)
        return failed;
    top->setWindowTitle(Translation_Shown(QString::fromUtf8(text)));
    return 0;
}

// The panel's window and the geometry file; false for an unknown panel or
// no file name.
static bool panelAndFile(int panel, const char *fileName, QWidget *&top, std::unique_ptr<QSettings> &file) {
    top = UiQt_PanelWidget(panel);
    file = geometryFile(fileName);
    return top != nullptr && file != nullptr;
}

int RestorePanelGeometry(int panel, const char *fileName, const char *key) {
    QWidget *top = nullptr;
    std::unique_ptr<QSettings> file;
    if (!panelAndFile(panel, fileName, top, file) || file->status() != QSettings::NoError)
        return failed;
    const QByteArray saved = file->value(geometryKey(key)).toByteArray();
    // Qt moves a window saved on a screen that is gone onto one that is there.
    if (!saved.isEmpty() && !top->restoreGeometry(saved))
        return failed;
    return 0;
}

int SavePanelGeometry(int panel, const char *fileName, const char *key) {
    QWidget *top = nullptr;
    std::unique_ptr<QSettings> file;
    if (!panelAndFile(panel, fileName, top, file))
        return failed;
    file->setValue(geometryKey(key), top->saveGeometry());
    file->sync();
    return file->status() == QSettings::NoError ? 0 : failed;
}
