// QMGen2Help.cpp - the help menu's document items.
#include "console/QMGen2Help.h"

#include "console/QMGen2SessionLog.h"

#include "platform/files.h"
#include "platform/inet.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"
#include "records/RecordVerification.h"
#include "testinfo/QMGen2TestInfo.h"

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
    QMGen2Log_Error(message.data());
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

void MenuVerifyRecordsCallBack(int, int, void *, int) {
    char location[QMGEN2_TEST_INFO_LINE_SIZE] = "";
    if (QMGEN2_Test_Info_FileExists() == 1)
        QMGEN2_Test_Info_GetTrimmedText(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, location, sizeof location);
    if (location[0] == '\0') {
        MessagePopup(QMGEN2_TEXT_VERIFY_TITLE, QMGEN2_TEXT_VERIFY_NO_LOCATION);
        return;
    }
    std::string report;
    CalibrationRecord_Verify(location, report);
    // A popup shows the findings first, then as many rows as fit on a screen.
    std::string findings, rows;
    int shown = 0, left = 0;
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        at = end == std::string::npos ? report.size() : end + 1;
        const bool intact = line.ends_with(": intact") || line.ends_with(": before chaining");
        if (line.starts_with("row ") && intact) {
            if (shown++ < 20)
                rows += line + "\n";
            else
                ++left;
        } else {
            findings += line + "\n";
        }
    }
    if (left > 0)
        rows += "... and " + std::to_string(left) + " more rows intact\n";
    MessagePopup(QMGEN2_TEXT_VERIFY_TITLE, (findings + rows).c_str());
}

int QMGen2_VerifyRecordsCommand(int argc, char *argv[]) {
    if (argc != 3 || argv[2] == nullptr || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: %s --verify-records FOLDER\n",
                     argc > 0 && argv[0] != nullptr ? argv[0] : "QuillmereGen2");
        return CALIBRATION_VERIFY_CANNOT;
    }
    std::string report;
    const int result = CalibrationRecord_Verify(argv[2], report);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return result;
}
