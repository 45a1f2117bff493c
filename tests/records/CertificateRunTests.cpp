// The calibration certificate seen from outside: the program on the
// in-memory platform runs calibrations against the device model; the tests
// read the document that the platform was asked to render and the files in
// the certificate storage location, the record's rows among them.
#include "RecordFixture.h"
#include "records/CalibrationRecordFile.h"

#include "MemPlatform.h"
#include "Unprivileged.h"
#ifdef QMG2_CALL_SHIM
#include "CallShim.h"
#endif
#include "calibration/QMGen2Calibration.h"
#include "platform/document.h"
#include "platform/ui.h"
#include "records/CalibrationCertificate.h"

#include <csignal>
#include <set>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::vector<std::string>>; // kind, label, text

Lines LinesOf(const Document &document) {
    Lines out;
    for (const DocumentLine &line : document.lines)
        out.push_back({std::to_string(line.kind), line.label, line.text});
    return out;
}

std::string Field(const Document &document, const std::string &label) {
    for (const DocumentLine &line : document.lines)
        if (line.label == label)
            return line.text;
    return "(no such line)";
}

const std::string T = std::to_string(DOC_TITLE), H = std::to_string(DOC_HEADING),
                  F = std::to_string(DOC_FIELD), V = std::to_string(DOC_VERDICT),
                  S = std::to_string(DOC_SIGNATURE);

class CertificateTest : public RecordTest {
  protected:
    // The day of the run that just ended, from its record row.
    std::string lastDay() {
        const std::vector<std::string> got = rows();
        if (got.empty())
            return "";
        const std::string &row = got.back();
        return row.substr(0, 4) + row.substr(5, 2) + row.substr(8, 2);
    }
    static std::string number(const std::string &day, int sequence) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", sequence);
        return "QMG2-" + day + "-" + digits;
    }
    std::string certificateFile(const std::string &number) const {
        return records + "/" + CALIBRATION_CERTIFICATE_PREFIX + number + ".pdf";
    }
    // The record rows' last fields.
    std::vector<std::string> numbersInRecord() {
        std::vector<std::string> out;
        for (const std::string &row : rows()) {
            std::vector<CalibrationRecordEntry> entries;
            CalibrationRecord_Split(row, entries);
            const bool has =
                !entries.empty() &&
                entries[0].fields.size() >
                    static_cast<size_t>(CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE));
            out.push_back(has ? entries[0].fields[static_cast<size_t>(
                                    CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE))]
                              : "");
        }
        return out;
    }
    // Besides the lock file, which every run that writes takes.
    std::set<std::string> namesInRecords() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(records))
            if (entry.path().filename() != CALIBRATION_RECORD_LOCK_FILE_NAME)
                names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(CertificateTest, DoneRunsGetOnePageEachWithTheDevicesFigures) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"31", "12"});
    run(PANEL_BLANK_CAL);
    const std::string day = lastDay();
    // Band 612..732 around 672; two single steps down, and the crossing keeps 669.
    device->scriptRS({"684", "676", "669"});
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(messages(), kSolutionDoneText);

    ASSERT_EQ(mem::Documents().size(), 2u);
    const Document &blank = mem::Documents()[0];
    const Document &solution = mem::Documents()[1];
    const std::string when = rows()[1].substr(0, rows()[1].find(','));
    const std::string shownWhen =
        when.substr(0, 10) + " " + when.substr(11, 8) + " (UTC" + when.substr(19) + ")";
    const Lines expected = {
        {T, "", "Calibration Certificate"},
        {F, "Certificate number", number(day, 2)},
        {F, "Date and time", shownWhen},
        {H, "", "Station"},
        {F, "Host name", "test-station"},
        {F, "COM port", "COM1"},
        {F, "Software version", "QuillmereGen2 1.40"},
        {F, "Operator", "Ann Example"},
        {F, "Station key (fingerprint)", StationFingerprint()},
        {H, "", "Instrument"},
        {F, "Product's name", "QM Gen2 pH"},
        {F, "Part number", "QM2-100"},
        {F, "Serial number", "(not set)"},
        {F, "Firmware version", "2.07.013"},
        {H, "", "Calibration"},
        {F, "Procedure", "Solution calibration"},
        {F, "Method", "Software manual 998-2821, revision 1.40, section 8"},
        {F, "Approach used", "as specified"},
        {F, "Acceptance criterion",
         "Reading within the target \xC2\xB1"
         "60 counts: 612 to 732 counts"},
        {F, "Reference meter", "(not set)"},
        {F, "Solution current entered", "14.90 mA"},
        {F, "GB value", "25 counts"},
        {F, "Target", "672 counts"},
        {F, "Reading resolution", "1 count (0.0156 mA)"},
        {H, "", "Results"},
        {F, "As found", "684 counts: in tolerance (limits 612 to 732 counts); first reading"},
        {F, "As left",
         "669 counts: in tolerance (limits 612 to 732 counts); median of 3 readings after the save, spread 0 "
         "counts"},
        {F, "Deviation from the target", "-3 counts (-0.05 mA, -0.3 % of the 16 mA span)"},
        {F, "Steps sent", "IDP= 2 counts, DDP= 0 counts in all"},
        {V, "Verdict", "PASS"},
        {S, "Calibrated by Ann Example (operator's signature)", ""},
        {S, "Reviewed by (reviewer's signature)", ""},
    };
    EXPECT_EQ(LinesOf(solution), expected);
    EXPECT_EQ(solution.title, "Calibration Certificate " + number(day, 2));
    EXPECT_EQ(solution.paper, DOC_PAPER_LOCALE);

    // The blank page: its own criterion, no target or deviation; the set-up's IDP=64 counts.
    EXPECT_EQ(Field(blank, "Certificate number"), number(day, 1));
    EXPECT_EQ(Field(blank, "Procedure"), "Blank calibration");
    EXPECT_EQ(Field(blank, "Acceptance criterion"), "Reading 0 to 30 counts");
    EXPECT_EQ(Field(blank, "Method"), "Software manual 998-2821, revision 1.40, section 7");
    EXPECT_EQ(Field(blank, "As found"), "31 counts: out of tolerance (limits 0 to 30 counts); first reading");
    EXPECT_EQ(
        Field(blank, "As left"),
        "12 counts: in tolerance (limits 0 to 30 counts); median of 3 readings after the save, spread 0 "
        "counts");
    EXPECT_EQ(Field(blank, "Steps sent"), "IDP= 84 counts, DDP= 0 counts in all");
    EXPECT_EQ(Field(blank, "Verdict"), "PASS");
    for (const char *absent :
         {"GB value", "Target", "Deviation from the target", "Solution current entered", "Reference meter"})
        EXPECT_EQ(Field(blank, absent), "(no such line)") << absent;

    // Each page in its own file, named by its number, which the record's row holds too;
    // no temporary file is left.
    EXPECT_EQ(dir->read("records/" + fs::path(certificateFile(number(day, 1))).filename().string()),
              mem::DocumentBytes(blank));
    EXPECT_EQ(dir->read("records/" + fs::path(certificateFile(number(day, 2))).filename().string()),
              mem::DocumentBytes(solution));
    EXPECT_EQ(numbersInRecord(), (std::vector<std::string>{number(day, 1), number(day, 2)}));
    EXPECT_EQ(namesInRecords(),
              (std::set<std::string>{CALIBRATION_RECORD_FILE_NAME,
                                     fs::path(certificateFile(number(day, 1))).filename().string(),
                                     fs::path(certificateFile(number(day, 2))).filename().string()}));
}

// A failed run that read the device gets a page that says FAIL, with what
// the device was found and left at; a stopped run gets none.
TEST_F(CertificateTest, FailedRunsGetAFailPageAndStoppedRunsNone) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"100", "90", "80", "70", "60"});
    run(PANEL_BLANK_CAL); // the limit popup
    const std::string day = lastDay();
    pressStopAfter("SDP=1", 1000);
    run(PANEL_BLANK_CAL);
    device->scriptReplies("SV=", {"", "", "", "", ""});
    device->scriptRS({"672"});
    run(PANEL_SOLUTION_CAL); // SV=2 never acknowledged
    ASSERT_EQ(mem::Documents().size(), 2u);
    const Document &limit = mem::Documents()[0];
    EXPECT_EQ(Field(limit, "As found"),
              "100 counts: out of tolerance (limits 0 to 30 counts); first reading");
    EXPECT_EQ(Field(limit, "As left"),
              "60 counts: out of tolerance (limits 0 to 30 counts); last reading, not saved by the device");
    EXPECT_EQ(Field(limit, "Verdict"),
              "FAIL (the calibration did not end done: Error when setting calibration values.)");
    const Document &unsaved = mem::Documents()[1];
    EXPECT_EQ(Field(unsaved, "As left"),
              "672 counts: in tolerance (limits 612 to 732 counts); last reading, not saved by the device");
    EXPECT_EQ(Field(unsaved, "Verdict"),
              "FAIL (the calibration did not end done: Unable to communicate with QMG2 device.)");
    EXPECT_EQ(numbersInRecord(), (std::vector<std::string>{number(day, 1), "", number(day, 2)}));
}

// The page names the approach that the run took: the station's choice, and
// the stages after a quick approach that handed over to them.
TEST_F(CertificateTest, PageNamesTheApproachTheRunTook) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    ASSERT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(messages(), kSolutionDoneText);
    ASSERT_EQ(mem::Documents().size(), 1u);
    const std::string approach = Field(mem::Documents()[0], "Approach used");
    EXPECT_TRUE(approach == "quick" || approach == "quick, then as specified") << approach;
}

// The fine approach crosses the centre from 700 to 600 with a step of 100
// counts and undoes it: the device is saved back at 700, and what the page
// certifies is what the device holds when it is read back after the save.
TEST_F(CertificateTest, AsLeftIsWhereAnUndoneStepLeftTheDevice) {
    qmg2sim::DeviceConfig steep;
    steep.countsPerStep = 100;
    ASSERT_NO_FATAL_FAILURE(connectWith(records, steep));
    run(PANEL_SOLUTION_CAL, "14.9");
    ASSERT_EQ(messages(), kSolutionDoneText);
    ASSERT_EQ(mem::Documents().size(), 1u);
    EXPECT_EQ(Field(mem::Documents()[0], "As left"),
              "700 counts: in tolerance (limits 612 to 732 counts); median of 3 readings after the save, "
              "spread 0 counts");
    EXPECT_EQ(Field(mem::Documents()[0], "Verdict"), "PASS");
}

// The verdict at the bounds of the acceptance criterion: as left on a bound
// passes, one count beyond fails. A run is saved only inside its band, so
// the page is asked for directly, for a run with that as left. As found
// lies on the criterion's other side each time (a run that began far off,
// or began inside and drifted out): only as left decides.
struct VerdictCase {
    const char *name;
    int procedure;
    uint32_t asFound;
    uint32_t asLeft;
    const char *verdict;
};

const char kFailVerdict[] = "FAIL (as left does not meet the acceptance criterion)";

// Solution: 14.9 mA, GB 25, band 612..732; blank: 0 to 30.
const VerdictCase verdictCases[] = {
    {"BlankAtItsLimit", QMGEN2_PROC_BLANK, 120, 30, "PASS"},
    {"BlankOneAboveItsLimit", QMGEN2_PROC_BLANK, 12, 31, kFailVerdict},
    {"SolutionAtTheUpperBound", QMGEN2_PROC_SOLUTION, 900, 732, "PASS"},
    {"SolutionOneAboveTheUpperBound", QMGEN2_PROC_SOLUTION, 672, 733, kFailVerdict},
    {"SolutionAtTheLowerBound", QMGEN2_PROC_SOLUTION, 250, 612, "PASS"},
    {"SolutionOneBelowTheLowerBound", QMGEN2_PROC_SOLUTION, 700, 611, kFailVerdict},
};

class CertificateVerdictTest : public CertificateTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(CertificateVerdictTest, AsLeftOnABoundPassesAndOneCountBeyondFails) {
    const VerdictCase &c = GetParam();
    CalibrationRun run;
    run.procedure = c.procedure;
    run.comPort = 1;
    std::snprintf(run.firmware, sizeof run.firmware, "2.07.013");
    if (c.procedure == QMGEN2_PROC_SOLUTION) {
        run.current = 14.9f;
        run.gb = 25;
        run.band = CalibrationBand{672, 612, 732, 672};
    }
    run.asFound = c.asFound;
    run.asLeft = c.asLeft;
    run.stepped = true;
    run.outcome.result = CalibrationResult::Done;
    std::snprintf(run.endedAt, sizeof run.endedAt, "2026-12-31T12:00:00+00:00");
    std::snprintf(run.endDate, sizeof run.endDate, "20261231");
    std::snprintf(run.location, sizeof run.location, "%s", records.c_str());

    ASSERT_EQ(CalibrationCertificate_Issue(run, 0), 1);
    ASSERT_EQ(mem::Documents().size(), 1u);
    EXPECT_EQ(Field(mem::Documents()[0], "Verdict"), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, CertificateVerdictTest, ::testing::ValuesIn(verdictCases), ParamName);

TEST_F(CertificateTest, NamesOutsideAsciiAndEmptyParticularsGoOnThePageAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    setting(QMGEN2_TEST_INFO_OPERATOR_NAME, "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m");
    setting(QMGEN2_TEST_INFO_PRODUCT_NAME, "");
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(mem::Documents().size(), 1u);
    EXPECT_EQ(Field(mem::Documents()[0], "Operator"), "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m");
    EXPECT_EQ(Field(mem::Documents()[0], "Product's name"), "(not set)");
}

// Numbers already given: the day's highest among the files and the record
// counts, other days and other names do not, and a file that is there is
// never touched.
TEST_F(CertificateTest, NumberFollowsTheHighestAlreadyTaken) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    const std::string day = lastDay();
    ASSERT_TRUE(fs::exists(certificateFile(number(day, 1))));
    fs::remove(certificateFile(number(day, 1)));
    const std::string foreign = "another station's page";
    const std::string taken = fs::path(certificateFile(number(day, 7))).filename().string();
    dir->write("records/" + taken, foreign);
    for (const std::string &other :
         {std::string(CALIBRATION_CERTIFICATE_PREFIX) + "QMG2-19991231-0042.pdf",
          std::string(CALIBRATION_CERTIFICATE_PREFIX) + number(day, 50) + ".pdf.bak",
          std::string(CALIBRATION_CERTIFICATE_PREFIX) + "QMG2-" + day + "-00x9.pdf"})
        dir->write("records/" + other, "x");

    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(numbersInRecord().back(), number(day, 8));
    EXPECT_TRUE(fs::exists(certificateFile(number(day, 8))));
    EXPECT_EQ(dir->read("records/" + taken), foreign);

    // Certificates moved away: the record still tells which numbers were given.
    fs::remove(certificateFile(number(day, 8)));
    fs::remove(records + "/" + taken);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(numbersInRecord().back(), number(day, 9));
}

// A long record is read in pieces: a number that a piece's end cuts counts whole.
// Only a number of the exact form in the record's certificate column, and
// only a certificate file of the exact name, take a number: a mention of one
// anywhere else, a name close to the form, or a planted file with the day's
// last number do not stop or skip the numbering.
TEST_F(CertificateTest, OnlyNumbersAndNamesOfTheExactFormCount) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    const std::string day = lastDay();
    std::string record = dir->read("records/" + std::string(CALIBRATION_RECORD_FILE_NAME));
    const std::string columnsBefore(
        static_cast<size_t>(CalibrationRecord_ColumnOf(CALIBRATION_RECORD_CERTIFICATE)), ',');
    record += "2026-01-01T00:00:00+00:00,blank,done,seen " + number(day, 9000) + "\r\n"; // not its column
    record += columnsBefore + number(day, 4711) + ",,,\r\n";
    record += columnsBefore + "QMG2-" + day + "-09712,,,\r\n"; // a zero too many: no number of ours
    dir->write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), record);
    const std::string stem = "records/" + std::string(CALIBRATION_CERTIFICATE_PREFIX);
    for (const std::string &near : {number(day, 6000) + ".pdf.bak", number(day, 6000) + ".PDF",
                                    "QMG2-" + day + "-06000.pdf", number(day, 6000) + "x.pdf"})
        dir->write(stem + near, "planted");
    dir->write(stem + number(day, 999999999) + ".pdf", "planted"); // the day's last number
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(numbersInRecord().back(), number(day, 4712));
    EXPECT_EQ(dir->read(stem + number(day, 999999999) + ".pdf"), "planted");
}

// Another station writes the same number after this one's look at the
// directory: while the page is rendered, or (a slow step) in the gap right
// before the new file would take the name. Twice: this one takes the third
// number, and the other's files stay as they were.
struct TakenMeanwhileCase {
    const char *name;
    bool beforeTheName; // else while the page is rendered
};

const TakenMeanwhileCase takenMeanwhileCases[] = {
    {"WhileThePageIsRendered", false},
    {"RightBeforeTheFileTakesTheName", true},
};

class TakenMeanwhileTest : public CertificateTest, public ::testing::WithParamInterface<TakenMeanwhileCase> {
  protected:
    // The other station writes its page under `path`, the first two times.
    void takeMeanwhile(const std::string &path) {
        if (othersFiles.size() == 2)
            return;
        dir->write("records/" + fs::path(path).filename().string(), "the other station's page");
        othersFiles.push_back(path);
#ifdef QMG2_CALL_SHIM
        if (GetParam().beforeTheName)
            callshim::AtNext("name", CALIBRATION_CERTIFICATE_PREFIX,
                             [this](const std::string &p) { takeMeanwhile(p); });
#endif
    }
    void TearDown() override {
#ifdef QMG2_CALL_SHIM
        callshim::Stop();
#endif
        CertificateTest::TearDown();
    }
    std::vector<std::string> othersFiles;
};

TEST_P(TakenMeanwhileTest, TheNextNumberIsTaken) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    if (GetParam().beforeTheName) {
#ifndef QMG2_CALL_SHIM
        GTEST_SKIP() << "the gap before the name is reached on Linux only";
#else
        callshim::Watch(records);
        callshim::AtNext("name", CALIBRATION_CERTIFICATE_PREFIX,
                         [this](const std::string &p) { takeMeanwhile(p); });
#endif
    } else {
        mem::SetDocumentHook([this](const Document &page) {
            takeMeanwhile(certificateFile(Field(page, "Certificate number")));
        });
    }
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    const std::string day = lastDay();
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(numbersInRecord(), std::vector<std::string>{number(day, 3)});
    ASSERT_EQ(mem::Documents().size(), 3u); // rendered again for each number tried
    EXPECT_EQ(dir->read("records/" + fs::path(certificateFile(number(day, 3))).filename().string()),
              mem::DocumentBytes(mem::Documents()[2]));
    ASSERT_EQ(othersFiles.size(), 2u);
    for (const std::string &path : othersFiles)
        EXPECT_EQ(dir->read("records/" + fs::path(path).filename().string()), "the other station's page");
}

INSTANTIATE_TEST_SUITE_P(Gaps, TakenMeanwhileTest, ::testing::ValuesIn(takenMeanwhileCases), ParamName);

// Two stations (two processes of the program) calibrate at the same time
// into one shared folder: every certificate gets a number of its own.
TEST_F(CertificateTest, TwoStationsOnOneFolderNeverShareANumber) {
#ifdef _WIN32
    GTEST_SKIP() << "two stations are two processes of the program, made here with fork, which Windows lacks";
#else
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    constexpr int runsEach = 6;
    pid_t stations[2];
    for (pid_t &station : stations) {
        station = fork();
        ASSERT_GE(station, 0);
        if (station == 0) {
            int failures = 0;
            for (int i = 0; i < runsEach; ++i) {
                device->scriptRS({"30"});
                press(PANEL_BLANK_CAL);
                failures += messages() != kBlankDoneText;
            }
            _exit(failures);
        }
    }
    for (const pid_t station : stations) {
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "runs whose certificate or row was not written";
    }
    const std::vector<std::string> numbers = numbersInRecord();
    ASSERT_EQ(numbers.size(), 2u * runsEach);
    const std::set<std::string> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size());
    const std::string day = numbers.front().substr(5, 8);
    for (int sequence = 1; sequence <= 2 * runsEach; ++sequence) {
        EXPECT_EQ(distinct.count(number(day, sequence)), 1u) << sequence;
        const std::string text =
            dir->read("records/" + fs::path(certificateFile(number(day, sequence))).filename().string());
        EXPECT_NE(text.find("Certificate number: " + number(day, sequence) + "\n"), std::string::npos);
    }
    EXPECT_EQ(namesInRecords().size(), 2u * runsEach + 1);
#endif
}

// Where the page cannot go: the outcome stands, and neither the page nor
// the row is written now (a row never stands without its certificate):
// both wait in the station's journal.
TEST_F(CertificateTest, UnwritableLocationsAndRenderingFailures) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    mem::SetDocumentFails(true);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText + std::string("\nCalibration record pending: ") + records);
    // No file failed: the red line names the folder, not a file's earlier fault.
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS),
              "Calibration record pending: " + records + ": the certificate's page could not be made.");
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_FALSE(fs::exists(records + "/" + CALIBRATION_RECORD_FILE_NAME));
    mem::SetDocumentFails(false);

    if (!kReadOnlyDirectories)
        return; // see kNoReadOnlyDirectories
    // A folder that its user may read but not write (the record cannot be written either).
    fs::permissions(records, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir->path(), fs::perms::others_exec, fs::perm_options::add);
    EXPECT_EQ(RunUnprivileged([this] {
                  device->scriptRS({"30"});
                  press(PANEL_BLANK_CAL);
                  return messages() == kBlankDoneText +
                                           std::string("\nCalibration certificate not written: ") + records +
                                           "\nCalibration record not written: " + records
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(namesInRecords(), std::set<std::string>{});
}

// A full disk: the page's bytes do not all fit. Nothing is left behind, not even a temporary file.
TEST_F(CertificateTest, FullLocationLeavesNoFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) that makes a write fall short";
#else
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap = {200, 200}; // the page is larger, a record row with its header too
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
            _exit(99);
        device->scriptRS({"30"});
        press(PANEL_BLANK_CAL);
        _exit(messages() == kBlankDoneText + std::string("\nCalibration certificate not written: ") +
                                records + "\nCalibration record not written: " + records
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(namesInRecords().empty());
#endif
}

} // namespace

namespace {

// A solution calibration with a reference meter past its due date: the
// device is calibrated, but the page and the row say FAIL, and the message
// box tells the operator so. A blank calibration uses no meter.
TEST_F(CertificateTest, OverdueReferenceMeterIsNoPassAndToldOnThePanel) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    const QMGen2TestInfoChange meter[] = {
        {QMGEN2_TEST_INFO_ITEM_COUNT + QMGEN2_TEST_INFO_LINE_REFERENCE_ID, 0, "DMM-3"},
        {QMGEN2_TEST_INFO_ITEM_COUNT + QMGEN2_TEST_INFO_LINE_REFERENCE_DUE, 0, "2001-01-01"}};
    ASSERT_EQ(QMGEN2_Test_Info_SaveStationValues(meter, 2), 1);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(messages(),
              kSolutionDoneText + std::string("\nReference meter overdue: the certificate says FAIL"));
    ASSERT_EQ(mem::Documents().size(), 2u);
    EXPECT_EQ(Field(mem::Documents()[0], "Verdict"), "PASS");
    EXPECT_EQ(Field(mem::Documents()[1], "Reference meter"),
              "DMM-3, calibration due 2001-01-01: reference overdue");
    EXPECT_EQ(
        Field(mem::Documents()[1], "Verdict").rfind("FAIL (reference overdue: the reference meter DMM-3", 0),
        0u);
    EXPECT_NE(rows().back().find(",DMM-3,2001-01-01,"), std::string::npos) << rows().back();
    EXPECT_NE(rows().back().find(",FAIL,QMG2-"), std::string::npos) << rows().back();
}

} // namespace
