// InetQt.cpp - opening a document address in the default web browser
// (platform/inet.h).
#include "platform/inet.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

int InetLaunchDefaultWebBrowser(const char *url) {
    if (url == nullptr || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return -1;
    const QUrl address(QString::fromUtf8(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        return -1;
    // Starts the browser detached; nothing here waits for it.
    return QDesktopServices::openUrl(address) ? 0 : -1;
}
