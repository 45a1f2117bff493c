// QMGen2Help.cpp - the help menu's document items.
#include "console/QMGen2Help.h"

#include "platform/inet.h"

#include <cstdio>

namespace {

// Scheme and host of the document server (CMake cache variable QMG2_DOC_SERVER).
const char documentServer[] = QMG2_DOC_SERVER;

const char quickStartGuidePath[] = "/t2/doc/manuals/998-2820.pdf";
const char softwareManualPath[] = "/t2/doc/manuals/998-2821.pdf";
static_assert(sizeof quickStartGuidePath == sizeof softwareManualPath);

// The browser's result is ignored: a missing browser shows nothing.
void OpenDocument(const char *path) {
    char url[sizeof documentServer + sizeof quickStartGuidePath];
    std::snprintf(url, sizeof url, "%s%s", documentServer, path);
    InetLaunchDefaultWebBrowser(url);
}

} // namespace

void MenuQuickStartGuideCallBack(int, int, void *, int) {
    OpenDocument(quickStartGuidePath);
}

void MenuSoftwareManualCallBack(int, int, void *, int) {
    OpenDocument(softwareManualPath);
}
