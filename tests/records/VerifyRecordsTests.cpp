// What an auditor relies on: the chained record and its certificates
// verified after rows were edited, removed or reordered; two stations
// appending to one folder at once; and what a run tells when its row or
// certificate cannot be written.
#include "RecordFixture.h"

#include "MemPlatform.h"
#include "calibration/QMGen2Calibration.h"
#include "console/QMGen2Main.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "programstate/QuillmereGen2.h"
#include "records/CalibrationCertificate.h"
#include "records/CalibrationRecordFile.h"
#include "records/RecordVerification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The rows of a record, each with its CR LF; the header first.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        const size_t next = end == std::string::npos ? text.size() : end + 2;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line;
    return text;
}

class VerifyTest : public RecordTest {
  protected:
    // Three done blank runs and a failed one: rows 1 to 4, certificates 1 to 3.
    void SetUp() override {
        RecordTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(connectWith(records));
        for (int i = 0; i < 3; ++i) {
            device->scriptRS({"30"});
            run(PANEL_BLANK_CAL);
        }
        device->scriptReplies("SDP=", {"", "", "", "", ""});
        run(PANEL_BLANK_CAL);
        ASSERT_EQ(rows().size(), 4u);
    }

  public: // for the table's changes
    std::string recordPath() const { return records + "/" + CALIBRATION_RECORD_FILE_NAME; }
    std::vector<std::string> recordLines() const { return Lines(recordText()); }
    void setRecord(const std::vector<std::string> &lines) const {
        dir->write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), Joined(lines));
    }
    TestWorkDir &workDir() const { return *dir; }
    std::vector<std::string> certificates() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(records))
            if (!CalibrationCertificate_NumberOfFileName(entry.path().filename().string()).empty())
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  protected:
    int verify(std::string &report) const { return CalibrationRecord_Verify(records.c_str(), report); }
};

struct Tampering {
    const char *name;
    std::function<void(VerifyTest &)> change;
    int exitCode;
    std::vector<std::string> found; // lines the report must hold
};

// Row 1 is the header: data rows are 1 to 4 in the report and [1] to [4] here.
const Tampering tamperings[] = {
    {"Untouched",
     [](VerifyTest &) {},
     CALIBRATION_VERIFY_INTACT,
     {"row 1 (", "): intact", "4 rows: 4 intact, 0 before chaining, 0 edited", "Result: intact"}},
    {"OneDigitEdited",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines[2].replace(lines[2].find(",30,in tolerance,30,"), 19, ",30,in tolerance,29,");
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"row 2 (", "): edited", "row 3 (", "Result: NOT INTACT"}},
    {"HashRecomputedButChainBroken",
     [](VerifyTest &t) {
         // Whoever edits a row and gives it a new hash still breaks the next row's link.
         auto lines = t.recordLines();
         std::string row = lines[2].substr(0, lines[2].size() - 2);
         row.replace(row.find("Ann Example"), 11, "Bob Example");
         std::string body = row.substr(0, row.rfind(',') + 1);
         char hash[65];
         GEN_UTIL_Sha256Hex(body.data(), body.size(), hash);
         lines[2] = body + hash + "\r\n";
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"removed: one or more rows in front of row 3"}},
    {"MiddleRowRemoved",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines.erase(lines.begin() + 2);
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"removed: one or more rows in front of row 2", "removed: no row names the certificate",
      "3 rows: 3 intact"}},
    {"LastRowsRemoved",
     [](VerifyTest &t) {
         // The chain cannot see the end cut off; the certificate left behind does.
         auto lines = t.recordLines();
         lines.resize(3);
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"2 rows: 2 intact", "removed: no row names the certificate"}},
    {"RowsReordered",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         std::swap(lines[2], lines[3]);
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"row 2 (", "): out of order", "row 3 ("}},
    {"CertificateRemoved",
     [](VerifyTest &t) { fs::remove(t.certificates()[0]); },
     CALIBRATION_VERIFY_FINDINGS,
     {"-0001): missing its certificate"}},
    {"CertificateEdited",
     [](VerifyTest &t) {
         const std::string path = t.certificates()[1];
         std::string bytes = t.workDir().read("records/" + fs::path(path).filename().string());
         bytes[bytes.size() / 2] ^= 1;
         t.workDir().write("records/" + fs::path(path).filename().string(), bytes);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"-0002): certificate edited"}},
    {"HeaderEdited",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines[0].replace(0, 4, "When");
         t.setRecord(lines);
     },
     CALIBRATION_VERIFY_FINDINGS,
     {"removed: one or more rows in front of row 1"}},
};

class VerifyTamperingTest : public VerifyTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(VerifyTamperingTest, FindsEveryEditedRemovedOrMovedRow) {
    GetParam().change(*this);
    std::string report;
    EXPECT_EQ(verify(report), GetParam().exitCode) << report;
    for (const std::string &line : GetParam().found)
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    if (GetParam().exitCode == CALIBRATION_VERIFY_INTACT) {
        EXPECT_EQ(report.find("\nremoved:"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyTamperingTest, ::testing::ValuesIn(tamperings),
                         [](const ::testing::TestParamInfo<Tampering> &param) { return param.param.name; });

// The Help menu runs the same check on the station's folder.
TEST_F(VerifyTest, HelpEntryShowsTheFindingsOfTheStationsFolder) {
    auto lines = recordLines();
    lines.erase(lines.begin() + 3);
    setRecord(lines);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_VERIFY_RECORDS);
    ASSERT_FALSE(mem::Popups().empty());
    const mem::PopupRecord &popup = mem::Popups().back();
    EXPECT_EQ(popup.title, "Verify Records");
    EXPECT_NE(popup.message.find("removed: one or more rows in front of row 3"), std::string::npos)
        << popup.message;
    EXPECT_NE(popup.message.find("Result: NOT INTACT"), std::string::npos) << popup.message;
}

// The command line an auditor or a script runs, with its exit codes; it
// needs no window and no device.
TEST_F(VerifyTest, CommandLineGivesExitCodesAScriptCanUse) {
    const auto command = [](std::vector<std::string> args) {
        args.insert(args.begin(), "QuillmereGen2");
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return QMGen2_Main(static_cast<int>(args.size()), argv.data());
    };
    EXPECT_EQ(command({"--verify-records", records}), 0);
    EXPECT_EQ(command({"--verify-records", dir->file("no-such-folder")}), 2);
    EXPECT_EQ(command({"--verify-records", dir->path()}), 2) << "a folder without a record";
    EXPECT_EQ(command({"--verify-records"}), 2) << "no folder given";
    auto lines = recordLines();
    lines.erase(lines.begin() + 1);
    setRecord(lines);
    EXPECT_EQ(command({"--verify-records", records}), 1);
}

// An old record (no chain columns) keeps its rows; new rows chain from them,
// over a last line that an edit left without its end.
TEST_F(RecordTest, OldRecordIsAppendedToAndItsRowsVerifyAsBeforeChaining) {
    const std::string oldHeader =
        "Date and time,Procedure,Result,Outcome,Operator's name,Product's name,Part "
        "number,COM port,Firmware version,Solution current (mA),GB value,Target,Band "
        "lower,Band upper,Centre,As found,As left,IDP counts sent,DDP counts sent,Deviation "
        "(counts),Deviation (mA),Deviation (% of span)\r\n";
    const std::string old = oldHeader +
                            "2024-05-02T14:03:27+02:00,blank,done,Blank Calibration was done "
                            "successfully.,Ann,P,N,1,2.07,,,,,,,30,30,64,0,,,\r\n" +
                            "2024-05-03T09:00:00+02:00,blank,stopped,by hand,Ann,P,N,1,2.07,,,,,,,,,,,,,";
    dir->write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), old);
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    const std::string text = recordText();
    ASSERT_EQ(text.substr(0, old.size()), old);
    EXPECT_EQ(text.substr(old.size(), 2), "\r\n") << "the unended last line is ended first";
    std::string report;
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_INTACT) << report;
    EXPECT_NE(report.find("row 1 (2024-05-02T14:03:27+02:00): before chaining"), std::string::npos) << report;
    EXPECT_NE(report.find("row 2 (2024-05-03T09:00:00+02:00): before chaining"), std::string::npos) << report;
    EXPECT_NE(report.find("-0001): intact"), std::string::npos) << report;

    // The rows in front of the chain are covered by it from then on.
    std::string edited = text;
    edited.replace(edited.find("by hand"), 7, "by foot");
    dir->write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), edited);
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_FINDINGS) << report;
}

// Rows of the chain that a version before the serial number, the reference
// meter and the verdicts wrote (28 columns, the last four the chain's) keep
// verifying, with their certificates, among the rows that this one adds.
TEST_F(RecordTest, ChainedRowsOfAnEarlierLayoutStillVerify) {
    const std::string header =
        "Date and time,Procedure,Result,Outcome,Approach,Operator's name,Product's name,Part number,COM port,"
        "Firmware version,Solution current (mA),GB value,Target,Band lower,Band upper,Centre,As found,As "
        "left,"
        "As left spread,IDP counts sent,DDP counts sent,Deviation (counts),Deviation (mA),Deviation (% of "
        "span),Certificate number,Certificate SHA-256,Previous row hash,Row hash\r\n";
    const std::string page = "an earlier version's certificate";
    const std::string number = "QMG2-20261230-0001";
    dir->write("records/" + std::string(CALIBRATION_CERTIFICATE_PREFIX) + number + ".pdf", page);
    char pageHash[65], previous[65], own[65];
    GEN_UTIL_Sha256Hex(page.data(), page.size(), pageHash);
    GEN_UTIL_Sha256Hex(header.data(), header.size(), previous);
    std::string row =
        "2026-12-30T10:00:00+01:00,blank,done,Blank Calibration was done successfully.,as specified,"
        "Ann,P,N,1,2.07.013,,,,,,,31,12,0,84,0,,,," +
        number + "," + pageHash + "," + previous + ",";
    GEN_UTIL_Sha256Hex(row.data(), row.size(), own);
    dir->write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), header + row + own + "\r\n");
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    std::string report;
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_INTACT) << report;
    EXPECT_NE(report.find("row 1 (2026-12-30T10:00:00+01:00, " + number + "): intact"), std::string::npos)
        << report;
    EXPECT_NE(report.find("row 2 ("), std::string::npos) << report;
    // Its certificate is still checked by its own column.
    dir->write("records/" + std::string(CALIBRATION_CERTIFICATE_PREFIX) + number + ".pdf", page + ".");
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_FINDINGS) << report;
    EXPECT_NE(report.find(number + "): certificate edited"), std::string::npos) << report;
}

// The settings are read once, when the run begins: the row and the
// certificate name who and where then, though the file changes or goes.
TEST_F(RecordTest, RunUsesTheSettingsReadWhenItBegan) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    const std::string settingsFile = dir->file(kSettingsFile);
    mem::At(mem::NowMs() + 3000, [&] { fs::remove(settingsFile); });
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(rows()[0].find(",Ann Example,QM Gen2 pH,QM2-100,"), std::string::npos) << rows()[0];
}

// The records folder removed during a run: the outcome stays done, and the
// panel says in red, beside it, what was not written and why.
TEST_F(RecordTest, FolderRemovedDuringARunIsToldInRedBesideTheOutcome) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    mem::At(mem::NowMs() + 3000, [&] { fs::remove_all(records); });
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText + std::string("\nCalibration certificate not written: ") + records +
                              "\nCalibration record not written: " + records);
    const std::string lock = records + PathSeparator() + CALIBRATION_RECORD_LOCK_FILE_NAME;
    EXPECT_EQ(
        mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS),
        "Calibration certificate not written: " + lock + " cannot be written: its folder does not exist.\n" +
            "Calibration record not written: " + lock + " cannot be written: its folder does not exist.");
    EXPECT_FALSE(fs::exists(records));

    // The next run begins with the line empty.
    fs::create_directory(records);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS), "");
    EXPECT_EQ(rows().size(), 1u);
}

// A record that is a link is not written through: the file it leads to
// stays as it was, and the red line says why.
TEST_F(RecordTest, RecordThatIsALinkIsNotWrittenThrough) {
    dir->write("elsewhere.csv", "not a record\r\n");
    std::error_code ec;
    fs::create_symlink(dir->file("elsewhere.csv"), records + "/" + CALIBRATION_RECORD_FILE_NAME, ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(dir->read("elsewhere.csv"), "not a record\r\n");
    EXPECT_NE(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS)
                  .find("Calibration record not written: " + records + PathSeparator() +
                        CALIBRATION_RECORD_FILE_NAME +
                        " is a symbolic link; the program does not read or write through links."),
              std::string::npos)
        << mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS);
}

// Two stations (two processes) finish their runs into one folder at the
// same moment, again and again: every row is there, whole and chained, and
// no certificate number is drawn twice.
TEST_F(RecordTest, TwoStationsAppendingAtOnceKeepEveryRowAndNumberApart) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no fork; the lock's own test covers LockFileEx";
#else
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL); // the folder's first row and certificate
    constexpr int perStation = 20;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (pid_t &child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char start;
            close(go[1]);
            if (read(go[0], &start, 1) != 0)
                _exit(3);
            CalibrationRun run;
            run.procedure = QMGEN2_PROC_BLANK;
            run.comPort = 1;
            run.asFound = 31;
            run.asLeft = 12;
            run.outcome.result = CalibrationResult::Done;
            std::snprintf(run.outcome.message, sizeof run.outcome.message, "%s", kBlankDoneText);
            std::snprintf(run.location, sizeof run.location, "%s", records.c_str());
            std::snprintf(run.operatorName, sizeof run.operatorName, "station %d",
                          static_cast<int>(getpid()));
            std::snprintf(run.endedAt, sizeof run.endedAt, "%s", rows()[0].substr(0, 25).c_str());
            std::snprintf(run.endDate, sizeof run.endDate, "%s",
                          (rows()[0].substr(0, 4) + rows()[0].substr(5, 2) + rows()[0].substr(8, 2)).c_str());
            for (int i = 0; i < perStation; ++i) {
                CalibrationRecord_Write(run);
                if (run.certificate[0] == '\0')
                    _exit(4);
            }
            _exit(0);
        }
    }
    close(go[0]);
    close(go[1]); // both start now
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::vector<std::string> all = rows();
    ASSERT_EQ(all.size(), 1u + 2 * perStation);
    std::set<std::string> numbers;
    for (const std::string &row : all) {
        std::vector<CalibrationRecordEntry> entries;
        CalibrationRecord_Split(row, entries);
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_EQ(entries[0].fields.size(), static_cast<size_t>(CalibrationRecord_ColumnCount())) << row;
        numbers.insert(
            entries[0]
                .fields[static_cast<size_t>(CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE))]);
    }
    EXPECT_EQ(numbers.size(), all.size()) << "no number twice";
    std::string report;
    EXPECT_EQ(CalibrationRecord_Verify(records.c_str(), report), CALIBRATION_VERIFY_INTACT) << report;
#endif
}

} // namespace
