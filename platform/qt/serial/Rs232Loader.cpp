// Rs232Loader.cpp - the COM port functions of the program (Rs232Api.cpp):
// those of the serial module (Rs232Module.cpp), which the first call loads. Linking
// Qt Serial Port into the program would load it and libudev at every
// start, though a port is first opened at Connect.
//
// The module is taken from one place only, QMG2_SERIAL_MODULE_FROM_PROGRAM
// relative to the program's own folder (the same in the build tree and in
// an installation), never from the working directory, the environment or
// the library search path. When it cannot be loaded the program says why
// in one line on stderr, once, and every call fails as for a port that
// cannot be opened.
#include "platform/qt/serial/Rs232Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace {

void reportUnusable(const QString &why) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::fprintf(stderr, "%s: no serial ports: %s\n", program.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
    std::fflush(stderr);
}

const Rs232Module *load() {
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                         QStringLiteral(QMG2_SERIAL_MODULE_FROM_PROGRAM));
    // QLibrary's error for a missing file names the last of the variants
    // of the name that it tried, not this one.
    if (!QFileInfo::exists(path)) {
        reportUnusable(QStringLiteral("the serial module %1 is missing").arg(path));
        return nullptr;
    }
    static QLibrary library; // never unloaded: ports and their callbacks live in it
    library.setFileName(path);
    if (!library.load()) {
        reportUnusable(
            QStringLiteral("cannot load the serial module %1 (%2)").arg(path, library.errorString()));
        return nullptr;
    }
    const auto entry = reinterpret_cast<Rs232ModuleEntry>(library.resolve(rs232ModuleEntryName));
    const Rs232Module *table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != rs232ModuleVersion || table->size != sizeof(Rs232Module)) {
        reportUnusable(QStringLiteral("%1 is not a serial module of this program's version").arg(path));
        return nullptr;
    }
    return table;
}

} // namespace

// Loaded at the first call that has an application (without one no port
// can be opened anyway); a failure is final.
const Rs232Module *Rs232Functions() {
    if (QCoreApplication::instance() == nullptr)
        return nullptr;
    static const Rs232Module *const table = load();
    return table;
}
