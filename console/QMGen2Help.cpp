// QMGen2Help.cpp - the help menu's document items.
#include "console/QMGen2Help.h"

#include "console/QMGen2SessionLog.h"

#include "platform/files.h"
#include "platform/inet.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationRecord.h"
#include "records/CalibrationRecordFile.h"
#include "records/RecordJournal.h"
#include "records/RecordSigning.h"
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
    // The station's own anchor of this folder, when it wrote there: rows
    // removed from the record's end are found too.
    CalibrationVerifyOptions options;
    options.folder = location;
    std::vector<CalibrationRecordAnchor> anchors;
    std::string why;
    if (CalibrationRecord_ReadAnchors(CALIBRATION_RECORD_ANCHORS_FILE_NAME, anchors, why) == 1)
        for (const CalibrationRecordAnchor &anchor : anchors)
            if (anchor.folder == location)
                options.anchors.push_back(anchor);
    // And what waits in its journal for the folder is named as pending, not missing.
    std::vector<RecordJournalEntry> pending;
    if (RecordJournal_Read(pending, why) == 1)
        for (const RecordJournalEntry &entry : pending)
            if (std::strcmp(entry.run.location, location) == 0)
                options.pending.push_back(
                    {entry.run.endedAt, entry.run.procedure == QMGEN2_PROC_BLANK ? "blank" : "solution",
                     CalibrationRecord_ResultWord(entry.run.outcome.result), entry.why});
    // A popup shows the findings first, then as many rows as fit on a
    // screen; the report is taken line by line, so a long record costs no memory.
    std::string findings, rows;
    int shown = 0, left = 0, findingsLeft = 0, findingLines = 0;
    CalibrationRecord_VerifyFolder(options, [&](const std::string &text) {
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            const bool intact = line.ends_with(": intact") || line.ends_with(": before chaining");
            if (line.starts_with("row ") && intact) {
                if (shown++ < 20)
                    rows += line + "\n";
                else
                    ++left;
            } else if (findingLines++ < 200 || !line.starts_with("row ")) {
                findings += line + "\n";
            } else {
                ++findingsLeft;
            }
        }
    });
    if (findingsLeft > 0)
        findings += "... and " + std::to_string(findingsLeft) + " more rows with findings\n";
    if (left > 0)
        rows += "... and " + std::to_string(left) + " more rows intact\n";
    MessagePopup(QMGEN2_TEXT_VERIFY_TITLE, (findings + rows).c_str());
}

void MenuWritePendingRecordsCallBack(int, int, void *, int) {
    CalibrationRecord_WritePending(true);
}

int QMGen2_VerifyRecordsCommand(int argc, char *argv[]) {
    CalibrationVerifyOptions options;
    bool usable = argc >= 3 && argv[2] != nullptr && argv[2][0] != '\0';
    if (usable)
        options.folder = argv[2];
    for (int i = 3; usable && i < argc; ++i) {
        const std::string option = argv[i] != nullptr ? argv[i] : "";
        const bool valued = option == "--keys" || option == "--anchors" || option == "--journal";
        if (option == "--json")
            options.json = true;
        else if (valued && i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '\0')
            (option == "--keys"      ? options.keysFile
             : option == "--anchors" ? options.anchorsFile
                                     : options.journalFile) = argv[++i];
        else
            usable = false;
    }
    if (!usable) {
        std::fprintf(
            stderr,
            "usage: %s --verify-records FOLDER [--keys FILE] [--anchors FILE] [--journal FILE] [--json]\n",
            argc > 0 && argv[0] != nullptr ? argv[0] : "QuillmereGen2");
        return CALIBRATION_VERIFY_CANNOT;
    }
    const int result = CalibrationRecord_VerifyFolder(
        options, [](const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); });
    std::fflush(stdout);
    return result;
}

int QMGen2_ExportKeyCommand(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s --export-key\n",
                     argc > 0 && argv[0] != nullptr ? argv[0] : "QuillmereGen2");
        return CALIBRATION_VERIFY_CANNOT;
    }
    RecordStationKey key;
    std::string why, where;
    if (RecordSigning_StationKey(key, why) < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return CALIBRATION_VERIFY_CANNOT;
    }
    GetDir(where);
    std::printf("%s\n# fingerprint %s\n", RecordSigning_KeyLine(key, where).c_str(),
                RecordSigning_Fingerprint(key.publicHex).c_str());
    std::fflush(stdout);
    return 0;
}
