// InetOpenWindows.cpp - opening a local document on Windows
// (platform/inet.h): the desktop's opener (ShellExecute) answers at once,
// so nothing comes to light later and onFailure is never called. Linux has
// its own (InetOpenLinux.cpp).
#include "platform/inet.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

int InetOpenLocalDocument(const char *path, InetOpenFailedCallback) {
    if (path == nullptr || *path == '\0' ||
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return -1;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path))) ? 0 : -1;
}
