// The session log: a session's lines (start, connect, a done run, a failed
// run, disconnect, end), each after its time, the same in the panel and in
// the file; the panel's search and copy; the file's rotation.
#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2SessionLog.h"
#include "console/QMGen2_Log.h"
#include "platform/files.h"
#include "records/CalibrationRecord.h"
#include "records/RecordFormat.h"
#include "testinfo/QMGen2TestInfo.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// The lines without the time in front of each; fails on a line without one.
std::vector<std::string> Untimed(const std::vector<std::string> &lines) {
    const std::regex timed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.*))");
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, timed)) << line;
        out.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return out;
}

std::vector<std::string> FileLines(const std::string &bytes) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    return lines;
}

// A field of the record's last row, by its column's title.
std::string LastRowField(const std::string &record, const std::string &title) {
    std::vector<CalibrationRecordEntry> entries;
    CalibrationRecord_Split(record, entries);
    if (entries.size() < 2)
        return "(no row)";
    const std::vector<std::string> &header = entries.front().fields;
    for (size_t i = 0; i < header.size(); i++)
        if (header[i] == title)
            return CalibrationRecord_Field(entries.back(), static_cast<int>(i));
    return "(no column " + title + ")";
}

class SessionLogTest : public ConsoleTest {};

} // namespace

TEST_F(SessionLogTest, ASessionsLinesNameThePortTheRunsAndTheirCertificate) {
    std::filesystem::create_directory(dir->file("records"));
    ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, 0, "records"), 1);
    startUp();
    attachDevice(1);
    press(PANEL_CONNECT);
    press(PANEL_BLANK_CAL);
    const std::string record = dir->read("records/" + std::string(CALIBRATION_RECORD_FILE_NAME));
    typeSolutionCurrent("5.9");
    press(PANEL_SOLUTION_CAL);
    press(PANEL_DISCONNECT);

    std::string workDir;
    ASSERT_EQ(GetDir(workDir), 0);
    const std::string certificate = LastRowField(record, "Certificate number");
    ASSERT_FALSE(certificate.empty());
    const std::vector<std::string> expected = {
        "Session started: QuillmereGen2 1.40 in " + workDir,
        "Connected: COM1, 2400 baud, firmware 2.07.013",
        "Blank Calibration: done; approach: as specified; as found " + LastRowField(record, "As found") +
            ", as left " + LastRowField(record, "As left") + "; certificate: " + certificate,
        "Solution Calibration at 5.9 mA: failed (Error: Solution Current is too high or too low.); approach: "
        "as specified; as found not read, as left not read; certificate: none",
        "Disconnected: COM1",
    };
    EXPECT_EQ(Untimed(QMGen2Log_Lines()), expected);

    // The file has the same lines, and the session's end.
    QMGen2_ShutDown();
    started = false;
    EXPECT_EQ(FileLines(dir->read(QMGEN2_LOG_FILE_NAME)), QMGen2Log_Lines());
    EXPECT_EQ(Untimed({QMGen2Log_Lines().back()}), std::vector<std::string>{"Session ended"});
}

TEST_F(SessionLogTest, ThePanelFindsLinesByAnyPartAndCopiesWhatItShows) {
    startUp();
    mem::AttachPort(1); // silent: the search fails
    press(PANEL_CONNECT);
    attachDevice(2);
    press(PANEL_CONNECT);

    mem::Press(QMGen2_PanelHandle, PANEL_SESSION_LOG);
    const int log = QMGen2_LogPanelHandle;
    ASSERT_GT(log, 0);
    EXPECT_EQ(mem::ParentOf(log), QMGen2_PanelHandle);
    EXPECT_EQ(mem::TextOf(log, LOG_SHOWN), "3 of 3 lines");
    mem::SetEntryText(log, LOG_SEARCH, "com2");
    EXPECT_EQ(mem::TextOf(log, LOG_SHOWN), "1 of 3 lines");
    EXPECT_EQ(mem::TextOf(log, LOG_LINES), QMGen2Log_Lines()[2]);
    EXPECT_NE(QMGen2Log_Lines()[1].find("Connect failed: Error: Unable to connect to a device."),
              std::string::npos);
    mem::Press(log, LOG_COPY);
    EXPECT_EQ(mem::Clipboard(), QMGen2Log_Lines()[2] + "\n");

    // A new line that the search lets through shows at once.
    press(PANEL_DISCONNECT);
    EXPECT_EQ(mem::TextOf(log, LOG_SHOWN), "2 of 4 lines");
    EXPECT_EQ(mem::TextOf(log, LOG_LINES), QMGen2Log_Lines()[2] + "\n" + QMGen2Log_Lines()[3]);
    mem::PressClose(log);
    EXPECT_EQ(QMGen2_LogPanelHandle, 0);
}

TEST_F(SessionLogTest, AFullFileMovesToItsOldOneAndBeginsAgain) {
    const std::string full(QMGEN2_LOG_FILE_MAX - 10, 'x');
    dir->write(QMGEN2_LOG_FILE_NAME, full);
    dir->write(std::string(QMGEN2_LOG_FILE_NAME) + ".1", "older lines\r\n");
    startUp();
    attachDevice(1);
    press(PANEL_CONNECT); // the start's line waits for this one: both go in

    EXPECT_EQ(dir->read(std::string(QMGEN2_LOG_FILE_NAME) + ".1"), full);
    const std::vector<std::string> file = FileLines(dir->read(QMGEN2_LOG_FILE_NAME));
    EXPECT_EQ(file, QMGen2Log_Lines());
}
