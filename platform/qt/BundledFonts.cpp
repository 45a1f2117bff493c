// BundledFonts.cpp - the fonts beside the program, registered once.
#include "BundledFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

// Adds the font files beside the program to Qt's application-wide font database; a call before the
// application object exists leaves done false, so a later call can still register them.
void RegisterBundledFonts() {
    static bool done = false;
    if (done || QCoreApplication::instance() == nullptr)
        return;
    done = true;
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &name : fonts.entryList(
             {QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}
