// QMGen2SessionLog.cpp - the session log, its file and its panel.
//
// Invariants: `lines` holds at most QMGEN2_LOG_LINES_KEPT lines, each
// already file text, and `shownLines` the same lines as the panel shows
// them (in the operator's language; the file keeps the program's English);
// the panel, while shown, holds those of them that hold `search` (compared
// without regard to case), in order. `runOpen` is true
// from a run's CAL_EVENT_BEGIN until its own line is written; errors told
// meanwhile wait in `afterRun`.
#include "console/QMGen2SessionLog.h"

#include "console/QMGen2_Log.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "records/CalibrationRun.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <optional>

// Every entry, whether a run's result, an error or a plain message, ends in AddLine, which puts
// the time before it, keeps it in two parallel lists, updates the panel if one is shown and passes
// the English form on to the file. The panel holds no state of its own: it is refilled from the
// kept lines whenever the search changes or an old line drops out, and otherwise only appended to.
// Calibration events decide when an error may be logged, so that a run's own line comes before the
// errors told during it. Start-up empties all of this state except the panel handle, so it belongs
// before the first entry.
int QMGen2_LogPanelHandle = 0;

namespace {

const char logResourceFile[] = "QMGen2_Log.uir";
const char rotatedSuffix[] = ".1";
constexpr int lineSize = 2 * QMGEN2_MESSAGE_TEXT_SIZE;

std::vector<std::string> lines;
std::vector<std::string> shownLines;
std::string search; // the panel's search text, lower case
bool runOpen = false;
std::vector<std::string> afterRun;
std::string fileFailure; // why the file was last not written; "" while it is
// Lines for the file not yet written: the session's first waits for the
// next, so that a start costs no disk sync.
std::string unwritten;

std::string Lower(std::string text) {
    // Works byte by byte, so a letter that takes several bytes in UTF-8 is not folded as a letter.
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Lowers only the line, since `search` is stored in lower case already: "fail" finds "Failed".
bool Shown(const std::string &line) {
    return search.empty() || Lower(line).find(search) != std::string::npos;
}

// Now as local time, "2025-01-03 14:03:27"; "" when the clock cannot be read.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    char text[32] = "";
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0)
        return "";
    return text;
}

std::string FullPath(const char *name) {
    std::string dir;
    char path[4096];
    if (GetDir(dir) != 0 || PathIn(path, sizeof path, dir.c_str(), name) != 1)
        return name;
    return path;
}

// The whole of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const char *path) {
    const int handle = CVI_OpenFile(path, VAL_READ_ONLY);
    if (handle < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    long long n;
    while ((n = CVI_ReadFile(handle, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    CVI_CloseFile(handle);
    return bytes;
}

bool WriteWhole(const char *path, const std::string &bytes) {
    const int handle = CVI_OpenFile(path, VAL_WRITE_TRUNCATE);
    if (handle < 0)
        return false;
    const bool whole =
        bytes.empty() || CVI_WriteFile(handle, bytes.data(), static_cast<long long>(bytes.size())) ==
                             static_cast<long long>(bytes.size());
    // The close comes first in the condition so that the handle is released even after a short
    // write; a failing close counts as a failed write too.
    return CVI_CloseFile(handle) == 0 && whole;
}

// The file's lines move to the ".1" file; the file begins again empty.
bool Rotate() {
    const std::optional<std::string> old = ReadWhole(QMGEN2_LOG_FILE_NAME);
    const std::string rotated = std::string(QMGEN2_LOG_FILE_NAME) + rotatedSuffix;
    // The order protects the lines: the log is emptied last, so when the ".1" file cannot be
    // opened or written, the log keeps what it had.
    return old && WriteWhole(rotated.c_str(), *old) && WriteWhole(QMGEN2_LOG_FILE_NAME, "");
}

void ShowFileLine() {
    if (QMGen2_LogPanelHandle <= 0)
        return;
    // The format takes the path twice, each at most 4095 characters long.
    char text[2 * 4096 + sizeof QMGEN2_TEXT_LOG_FILE];
    if (fileFailure.empty()) {
        const std::string path = FullPath(QMGEN2_LOG_FILE_NAME);
        std::snprintf(text, sizeof text, QMGEN2_TEXT_LOG_FILE, path.c_str(), path.c_str());
    } else {
        std::snprintf(text, sizeof text, "%s", fileFailure.c_str());
    }
    SetCtrlVal(QMGen2_LogPanelHandle, LOG_FILE, text);
}

void WriteToFile(const std::string &line, bool later) {
    // A line held back stays here, and the next line that is not held back takes it along in the
    // same append.
    unwritten += line + "\r\n";
    if (later)
        return;
    const std::string bytes = unwritten;
    // Emptied whatever becomes of the write, so the buffer cannot grow while the file is
    // unwritable; the lines are still in memory for the panel.
    unwritten.clear();
    long long size = 0;
    ClearFileFailure();
    bool written = true;
    // With 1048500 bytes in the file, 100 more would make 1048600, past the 1048576 allowed, so
    // the file rotates first; landing exactly on the limit does not rotate. A failed rotation also
    // skips the append.
    if (FileExists(QMGEN2_LOG_FILE_NAME, &size) == 1 &&
        size + static_cast<long long>(bytes.size()) > QMGEN2_LOG_FILE_MAX)
        written = Rotate();
    written = written && AppendToFile(QMGEN2_LOG_FILE_NAME, bytes.data(),
                                      static_cast<long long>(bytes.size()), nullptr) == 1;
    const std::string failure = written ? std::string() : FileFailureText();
    // The panel's file line is redrawn only when the reason changes, which includes a success
    // after a failure.
    if (failure != fileFailure) {
        fileFailure = failure;
        ShowFileLine();
    }
}

void ShowCount() {
    int shown = 0;
    for (const std::string &line : shownLines)
        shown += Shown(line) ? 1 : 0;
    char text[sizeof QMGEN2_TEXT_LOG_SHOWN + 24];
    std::snprintf(text, sizeof text, QMGEN2_TEXT_LOG_SHOWN, shown, static_cast<int>(lines.size()));
    SetCtrlVal(QMGen2_LogPanelHandle, LOG_SHOWN, text);
}

// The lines that the search lets through, one per line.
std::string ShownText() {
    std::string text;
    for (const std::string &line : shownLines)
        if (Shown(line))
            text += (text.empty() ? "" : "\n") + line;
    return text;
}

void FillPanel() {
    // Setting the text box's value adds to what it holds, as AddLine relies on, so a refill must
    // delete the old lines first.
    DeleteTextBoxLines(QMGen2_LogPanelHandle, LOG_LINES, 0, -1);
    SetCtrlVal(QMGen2_LogPanelHandle, LOG_LINES, ShownText().c_str());
    ShowCount();
}

void AddLine(const char *text, bool fileLater = false) {
    char safe[lineSize];
    GEN_UTIL_CopyAsFileText(safe, sizeof safe, text, 0);
    const std::string now = Now();
    const std::string time = now.empty() ? std::string() : now + "  ";
    const std::string line = time + safe;
    // The translation is given the text without its time.
    const std::string shown = time + TranslatedUiText(safe);
    // Asked before the new line joins the list: it tells whether the panel's text is still empty,
    // and so whether the line needs a break before it.
    const bool firstShown = QMGen2_LogPanelHandle > 0 && ShownText().empty();
    lines.push_back(line);
    shownLines.push_back(shown);
    if (lines.size() > QMGEN2_LOG_LINES_KEPT) {
        lines.erase(lines.begin());
        shownLines.erase(shownLines.begin());
        if (QMGen2_LogPanelHandle > 0)
            FillPanel(); // the oldest line leaves the panel too
    } else if (QMGen2_LogPanelHandle > 0) {
        if (Shown(shown))
            SetCtrlVal(QMGen2_LogPanelHandle, LOG_LINES, ((firstShown ? "" : "\n") + shown).c_str());
        ShowCount();
    }
    WriteToFile(line, fileLater);
}

std::string Reading(const std::optional<uint32_t> &value) {
    // A reading of 0 is logged as "0", distinct from one that was not taken.
    return value ? std::to_string(*value) : std::string(QMGEN2_TEXT_LOG_NOT_READ);
}

void LogRun(const CalibrationEvent &end) {
    const CalibrationRun &facts = CalibrationRun_Facts();
    char procedure[sizeof QMGEN2_TEXT_LOG_SOLUTION + 32];
    char current[24] = "";
    if (end.procedure == QMGEN2_PROC_BLANK)
        std::snprintf(procedure, sizeof procedure, "%s", QMGEN2_TEXT_LOG_BLANK);
    else if (facts.current && GEN_UTIL_FormatNumber(current, sizeof current, *facts.current) > 0)
        std::snprintf(procedure, sizeof procedure, QMGEN2_TEXT_LOG_SOLUTION, current);
    else
        std::snprintf(procedure, sizeof procedure, "%s", QMGEN2_TEXT_LOG_SOLUTION_NO_CURRENT);
    char result[CAL_OUTCOME_MESSAGE_SIZE + 32];
    const CalibrationOutcome &outcome = end.outcome;
    switch (outcome.result) {
    case CalibrationResult::Done:
        std::snprintf(result, sizeof result, "%s", QMGEN2_TEXT_LOG_DONE);
        break;
    case CalibrationResult::Stopped:
        std::snprintf(result, sizeof result, "%s", QMGEN2_TEXT_LOG_STOPPED);
        break;
    case CalibrationResult::Unknown:
        std::snprintf(result, sizeof result, QMGEN2_TEXT_LOG_UNKNOWN, outcome.message);
        break;
    default:
        std::snprintf(result, sizeof result, QMGEN2_TEXT_LOG_FAILED, outcome.message);
        break;
    }
    // Goes through QMGen2Log_Add and not QMGen2Log_Error, so the run's line never waits in
    // `afterRun`.
    QMGen2Log_Add(QMGEN2_TEXT_LOG_RUN, procedure, result, facts.approach, Reading(facts.asFound).c_str(),
                  Reading(facts.asLeft).c_str(),
                  facts.certificate[0] != '\0' ? facts.certificate : QMGEN2_TEXT_LOG_NONE);
}

} // namespace

void QMGen2Log_StartUp(void) {
    lines.clear();
    shownLines.clear();
    search.clear();
    runOpen = false;
    afterRun.clear();
    fileFailure.clear();
    unwritten.clear();
    std::string dir;
    GetDir(dir);
    char text[lineSize];
    std::snprintf(text, sizeof text, QMGEN2_TEXT_LOG_STARTED, QMGen2_SoftwareVersionStr, dir.c_str());
    AddLine(text, true);
}

void QMGen2Log_ShutDown(void) {
    // This line is written at once and takes the start line along if nothing was logged in
    // between.
    QMGen2Log_Add("%s", QMGEN2_TEXT_LOG_ENDED);
    if (QMGen2_LogPanelHandle > 0)
        DiscardPanel(QMGen2_LogPanelHandle);
    QMGen2_LogPanelHandle = 0;
}

// Text beyond the buffer is cut. Pass outside text as an argument, not as `format`, where a
// percent sign would be read as a conversion.
void QMGen2Log_Add(const char *format, ...) {
    char text[lineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AddLine(text);
}

void QMGen2Log_Error(const char *told) {
    char text[lineSize];
    std::snprintf(text, sizeof text, QMGEN2_TEXT_LOG_ERROR, told != nullptr ? told : "");
    // What the operator reads on several lines is one line here.
    for (char *c = text; *c != '\0'; c++)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
    // A waiting error has no time yet; AddLine gives it the time at which the run ended.
    if (runOpen)
        afterRun.push_back(text);
    else
        AddLine(text);
}

const std::vector<std::string> &QMGen2Log_Lines(void) {
    // This is the live list, not a copy: later entries change it and may drop its first line.
    return lines;
}

void QMGen2Log_OnCalibrationEvent(const CalibrationEvent &event) {
    if (event.kind == CAL_EVENT_BEGIN) {
        runOpen = true;
        return;
    }
    if (event.kind != CAL_EVENT_END)
        return;
    // Cleared before any logging, so that an error told from here on is added directly and does
    // not join the list being walked.
    runOpen = false;
    LogRun(event);
    for (const std::string &line : afterRun)
        AddLine(line.c_str());
    afterRun.clear();
}

int QMGen2LogMain(void) {
    if (QMGen2_LogPanelHandle > 0) {
        DisplayPanel(QMGen2_LogPanelHandle);
        return 0;
    }
    const int handle = LoadPanel(QMGen2_PanelHandle, logResourceFile, LOG); // a dialog of the main window
    if (handle < 0)
        return -1;
    // Set before the filling below, because FillPanel and ShowFileLine reach the panel through
    // this handle.
    QMGen2_LogPanelHandle = handle;
    SetPanelAttribute(handle, ATTR_CLOSE_CTRL, LOG_CLOSE);
    // A search left from an earlier showing would otherwise filter the new panel.
    search.clear();
    FillPanel();
    ShowFileLine();
    DisplayPanel(handle);
    return 0;
}

int SessionLogButtonCallback(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT)
        QMGen2LogMain();
    return 0;
}

int Log_SearchCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_VAL_CHANGED || QMGen2_LogPanelHandle <= 0)
        return 0;
    char text[QMGEN2_MESSAGE_TEXT_SIZE];
    if (GetCtrlVal(QMGen2_LogPanelHandle, LOG_SEARCH, text, sizeof text) < 0)
        text[0] = '\0';
    search = Lower(text);
    FillPanel();
    return 0;
}

int Log_CopyCallBack(int, int, int event, void *, int, int) {
    // Copies only the lines that pass the current search, in the operator's language.
    if (event == EVENT_COMMIT)
        ClipboardPutText((ShownText() + "\n").c_str());
    return 0;
}

int Log_CloseCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || QMGen2_LogPanelHandle <= 0)
        return 0;
    DiscardPanel(QMGen2_LogPanelHandle);
    // Zero tells AddLine and ShowFileLine to leave the panel alone; logging itself goes on.
    QMGen2_LogPanelHandle = 0;
    return 0;
}
