// QMGen2Help.cpp - the help menu's document items.
#include "console/QMGen2Help.h"

#include "platform/files.h"
#include "platform/inet.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char *QMGen2_DocumentServer = QMG2_DOC_SERVER;

namespace {

const char quickStartGuidePath[] = "/t2/doc/manuals/998-2820.pdf";
const char softwareManualPath[] = "/t2/doc/manuals/998-2821.pdf";

// Where the installed documents lie, from the program's directory, in the
// order tried ('/' stands for the platform's separator).
const char *const localFolders[] = {"", "/../share/doc/quillmere-gen2", "/../docs"};

// The first of the local places that holds `fileName`; "" when none does.
std::string FindLocalDocument(const char *fileName) {
    std::string programDir;
    if (GetProgramDir(programDir) != 0)
        return "";
    for (const char *folder : localFolders) {
        std::string path = programDir + folder + "/" + fileName;
        for (char &c : path)
            if (c == '/')
                c = PathSeparator();
        if (FileExists(path.c_str(), nullptr) == 1)
            return path;
    }
    return "";
}

// The operator learns where the manual is, to open it another way.
void TellNoViewer(const char *localPath) {
    std::vector<char> message(sizeof QMGEN2_TEXT_HELP_NO_VIEWER + std::strlen(localPath));
    std::snprintf(message.data(), message.size(), QMGEN2_TEXT_HELP_NO_VIEWER, localPath);
    MessagePopup(QMGEN2_TEXT_HELP_TITLE, message.data());
}

// A missing local file shows nothing, nor does a browser that fails; a
// viewer that cannot be started, at once or as its opener reports later,
// is told in a popup.
void OpenDocument(const char *path) {
    const char *server = QMGen2_DocumentServer != nullptr ? QMGen2_DocumentServer : "";
    if (server[0] == '\0') {
        const std::string local = FindLocalDocument(std::strrchr(path, '/') + 1);
        if (!local.empty() && InetOpenLocalDocument(local.c_str(), TellNoViewer) < 0)
            TellNoViewer(local.c_str());
        return;
    }
    const std::string url = std::string(server) + path;
    InetLaunchDefaultWebBrowser(url.c_str());
}

} // namespace

void MenuQuickStartGuideCallBack(int, int, void *, int) {
    OpenDocument(quickStartGuidePath);
}

void MenuSoftwareManualCallBack(int, int, void *, int) {
    OpenDocument(softwareManualPath);
}
