// The calibration record seen from outside: the program on the in-memory
// platform runs blank and solution calibrations against the device model, and
// the tests read the CSV file that the runs leave in the record directory.
#include "RecordFixture.h"

#include "MemPlatform.h"
#include "calibration/QMGen2Calibration.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "records/CalibrationRecord.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Operator, product, part number, COM port and firmware version as the fixture's runs have them.
const std::string who = "Ann Example,QM Gen2 pH,QM2-100,1,2.07.013";

std::string Join(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string &field : fields)
        out += (&field == fields.begin() ? "" : ",") + field;
    return out;
}

// A row after its date and time: procedure, result, outcome, approach (as
// specified: the stages), the run's particulars (`people`: operator,
// product, part number, COM port, firmware version), then current, GB,
// target, lower, upper, centre, as found, as left, IDP and DDP counts,
// deviation in counts, mA and per cent, certificate number. Put in here:
// the serial number (none entered) and the host name after the
// particulars, the reference meter and its due date (none set) after the
// current, the verdicts that the figures give after as found and as left
// (against 0 to 30, or the band), the spread of the read-back after as left
// (0 for the steady devices of these runs when they are done, empty
// otherwise), and the certificate's verdict in front of its number.
std::string Judged(const std::string &procedure, const std::string &lower, const std::string &upper,
                   const std::string &reading) {
    if (reading.empty() || (procedure != "blank" && lower.empty()))
        return "";
    const long value = std::stol(reading);
    const bool in =
        procedure == "blank" ? value <= 30 : value >= std::stol(lower) && value <= std::stol(upper);
    return in ? "in tolerance" : "out of tolerance";
}

std::string Fields(const std::string &procedure, const std::string &result, const std::string &outcome,
                   std::initializer_list<std::string> values, const std::string &people = who) {
    std::vector<std::string> v(values);
    const std::string asFoundVerdict = Judged(procedure, v[3], v[4], v[6]);
    const std::string asLeftVerdict = Judged(procedure, v[3], v[4], v[7]);
    const std::string verdict = v[13].empty()                                         ? ""
                                : result == "unknown"                                 ? "UNKNOWN"
                                : result == "done" && asLeftVerdict == "in tolerance" ? "PASS"
                                                                                      : "FAIL";
    std::vector<std::string> all = {
        v[0],          "",   "",   v[1],           v[2],  v[3],
        v[4],          v[5], v[6], asFoundVerdict, v[7],  result == "done" ? "0" : "",
        asLeftVerdict, v[8], v[9], v[10],          v[11], v[12],
        verdict,       v[13]};
    std::string joined;
    for (const std::string &field : all)
        joined += (joined.empty() && &field == &all.front() ? "" : ",") + field;
    return Join({procedure, result, outcome, "as specified", people, "", "test-station"}) + "," + joined;
}

TEST_F(RecordTest, BlankAndSolutionRunsAppendARowEachWithEveryField) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"31", "12"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    ASSERT_EQ(rows().size(), 1u);
    const std::string blankRow = checkedFields(rows()[0]);
    // The set-up's IDP=64 counts; a blank run has no current, GB, target, band or deviation.
    EXPECT_EQ(blankRow, Fields("blank", "done", kBlankDoneText,
                               {"", "", "", "", "", "", "31", "12", "84", "0", "", "", "", Certificate(1)}));

    // Band 612..732 around 672; two single steps down, and the crossing keeps 669.
    device->scriptRS({"684", "676", "669"});
    run(PANEL_SOLUTION_CAL, "14.9");
    const Commands sent = sentSinceConnect();
    EXPECT_EQ(Commands(sent.end() - 4, sent.end()), (Commands{"SV=2", "RS", "RS", "RS"}));
    EXPECT_EQ(messages(), kSolutionDoneText);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(checkedFields(rows()[1]), Fields("solution", "done", kSolutionDoneText,
                                               {"14.9", "25", "672", "612", "732", "672", "684", "669", "2",
                                                "0", "-3", "-0.046875", "-0.29296875", Certificate(2)}));
}

// The approach a run took goes into its row and its certificate: quick, or
// quick then the stages when it handed over to them.
TEST_F(RecordTest, RowAndCertificateNameTheApproachTaken) {
    qmg2sim::DeviceConfig lagging;
    lagging.countsPerStep = 3;
    lagging.lagPercent = 60;
    struct Case {
        qmg2sim::DeviceConfig config;
        const char *approach;
        const char *field; // as the CSV writes it
    };
    for (const auto &[config, approach, field] :
         {Case{{}, "quick", "quick"},
          Case{lagging, "quick, then as specified", "\"quick, then as specified\""}}) {
        SCOPED_TRACE(approach);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(connectWith(records, config));
        ASSERT_EQ(QMGEN2_Test_Info_SaveApproachQuick(1), 1);
        run(PANEL_SOLUTION_CAL, "14.9");
        EXPECT_EQ(messages(), kSolutionDoneText);
        ASSERT_EQ(rows().size(), 1u);
        const std::string fields = checkedFields(rows()[0]);
        EXPECT_EQ(fields.rfind(std::string("solution,done,") + kSolutionDoneText + "," + field + ",", 0), 0u)
            << fields;
        ASSERT_EQ(mem::Documents().size(), 1u);
        EXPECT_NE(mem::DocumentBytes(mem::Documents()[0]).find(approach), std::string::npos);
    }
}

// A location with letters outside any ANSI code page (on Windows).
TEST_F(RecordTest, LocationWithNonAsciiLetters) {
    records = dir->file("Zertifikate Größe Ωμ 証明書");
    ASSERT_TRUE(fs::create_directory(TestWorkDir::Path(records)));
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(checkedFields(rows()[0]).substr(0, 6), "blank,");
}

struct ZoneCase {
    const char *name;
    const char *tz;        // POSIX TZ: the sign is west of UTC
    const char *windowsTz; // the same in the C run-time's form on Windows (a three-letter name)
    const char *offset;
};

class RecordTimeTest : public RecordTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(RecordTimeTest, DateAndTimeIsLocalWithItsOffset) {
#ifdef _WIN32
    SetTimeZone(GetParam().windowsTz);
#else
    SetTimeZone(GetParam().tz);
#endif
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(rows().size(), 1u);
    checkedFields(rows()[0], GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Zones, RecordTimeTest,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", "UTC0", "+00:00"},
                                           ZoneCase{"HalfHourEast", "<+0530>-5:30", "IST-5:30", "+05:30"},
                                           ZoneCase{"West", "<-0345>3:45", "WST3:45", "-03:45"}),
                         [](const auto &param) { return std::string(param.param.name); });

// Runs that end early or otherwise: what they did not reach stays empty.
struct EndingCase {
    const char *name;
    int button;
    std::string entry;
    Commands rs;           // scripted RS replies
    std::string silenced;  // commands with this prefix get no reply
    std::string stopAfter; // Stop is pressed 1 s after the device received it
    std::string fields;    // the row after its date and time
};

// clang-format off
const EndingCase endingCases[] = {
    {"EntryInvalid", PANEL_SOLUTION_CAL, "abc", {}, "", "",
     Fields("solution", "failed", kInvalidEntryText, {"", "", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"EntryOutOfRange", PANEL_SOLUTION_CAL, "5.99", {}, "", "",
     Fields("solution", "failed", kRangeText, {"5.99", "", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"GbNeverAnswered", PANEL_SOLUTION_CAL, "14.9", {}, "GB", "",
     Fields("solution", "failed", kCommFailureText, {"14.9", "", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"BlankSdpNeverAcknowledged", PANEL_BLANK_CAL, "", {}, "SDP=", "",
     Fields("blank", "failed", kCommFailureText, {"", "", "", "", "", "", "", "", "0", "0", "", "", "", ""})},
    {"BlankRsNeverAnswered", PANEL_BLANK_CAL, "", {}, "RS", "",
     Fields("blank", "failed", kRsFailureText, {"", "", "", "", "", "", "", "", "64", "0", "", "", "", ""})},
    // A failed run that read the device gets its certificate, which says FAIL.
    {"BlankLimit", PANEL_BLANK_CAL, "", {"100", "90", "80", "70", "60"}, "", "",
     Fields("blank", "failed", kLimitText, {"", "", "", "", "", "", "100", "60", "144", "0", "", "", "", Certificate(1)})},
    // RS under the stop request takes no reading: nothing was found.
    {"BlankStoppedBeforeTheFirstReading", PANEL_BLANK_CAL, "", {}, "", "SDP=1",
     Fields("blank", "stopped", kBlankStoppedText, {"", "", "", "", "", "", "", "", "64", "0", "", "", "", ""})},
    // A step after the last reading moved the device: where it stands is unknown.
    {"BlankStoppedAfterAStep", PANEL_BLANK_CAL, "", {}, "", "IDP=20",
     Fields("blank", "stopped", kBlankStoppedText, {"", "", "", "", "", "", "120", "", "84", "0", "", "", "", ""})},
    {"SolutionStoppedAfterAStep", PANEL_SOLUTION_CAL, "14.9", {}, "", "IDP=1",
     Fields("solution", "stopped", "Solution Calibration was stopped by the user.",
            {"14.9", "25", "672", "612", "732", "672", "700", "", "1", "0", "", "", "", ""})},
    // GB under the stop request reads nothing, so there is no target either.
    {"SolutionStoppedWhileGbWaits", PANEL_SOLUTION_CAL, "14.9", {}, "GB", "GB",
     Fields("solution", "stopped", "Solution Calibration was stopped by the user.",
            {"14.9", "", "", "", "", "", "", "", "0", "0", "", "", "", ""})},
    {"SolutionLimit", PANEL_SOLUTION_CAL, "14.9", {"250", "300", "330", "360"}, "", "",
     Fields("solution", "failed", kLimitText,
            {"14.9", "25", "672", "612", "732", "672", "250", "360", "0", "80", "-312", "-4.875", "-30.46875", Certificate(1)})},
    {"SolutionSaveNeverAcknowledged", PANEL_SOLUTION_CAL, "14.9", {"672"}, "SV=", "",
     Fields("solution", "failed", kCommFailureText,
            {"14.9", "25", "672", "612", "732", "672", "672", "672", "0", "0", "0", "0", "0", Certificate(1)})},
    // The undone last step is not read again: as left is the reading from before it, where the device stands.
    // The crossing to 676 is undone by IDP=1: the device holds 674, and its
    // read-back after the save is as left.
    {"SolutionUndoneStep", PANEL_SOLUTION_CAL, "14.9", {"660", "669", "676"}, "", "",
     Fields("solution", "done", kSolutionDoneText,
            {"14.9", "25", "672", "612", "732", "672", "660", "674", "1", "2", "2", "0.03125", "0.1953125", Certificate(1)})},
};
// clang-format on

class RecordEndingTest : public RecordTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RecordEndingTest, UnreachedValuesAreEmptyFields) {
    const EndingCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    if (!c.rs.empty())
        device->scriptRS(c.rs);
    if (!c.silenced.empty())
        device->scriptReplies(c.silenced, {"", "", "", "", ""});
    if (!c.stopAfter.empty())
        pressStopAfter(c.stopAfter, 1000);
    run(c.button, c.entry);
    const std::vector<std::string> got = rows();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(checkedFields(got[0]), c.fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordEndingTest, ::testing::ValuesIn(endingCases),
                         [](const auto &param) { return std::string(param.param.name); });

// Text fields as a spreadsheet must read them: RFC 4180 quoting, and no formulas.
struct TextCase {
    const char *name;
    std::string operatorName;
    std::string field;
};

const TextCase textCases[] = {
    {"Plain", "Ann Example", "Ann Example"},
    {"CommaAndQuotes", "Smith, \"Jo\"", "\"Smith, \"\"Jo\"\"\""},
    {"Formula", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
    {"Plus", "+1+2", "'+1+2"},
    {"Minus", "-5", "'-5"},
    {"At", "@SUM(A1)", "'@SUM(A1)"},
    // A control character is no file text: it becomes U+FFFD (and so cannot start a formula).
    {"Tab", "\tcmd",
     "\xEF\xBF\xBD"
     "cmd"},
    {"FormulaSignInside", "A=B", "A=B"},
    // Settings edited with a Latin-1 editor: each byte that is no UTF-8 is U+FFFD in the row.
    {"Latin1",
     "Gr\xF6\xDF"
     "e",
     "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
     "e"},
    // A form feed or a line separator would split the certificate's Operator line.
    {"FormFeedAndSeparator",
     "Ann\fEx\xE2\x80\xA8"
     "ample",
     "Ann\xEF\xBF\xBD"
     "Ex\xEF\xBF\xBD"
     "ample"},
};

class RecordTextTest : public RecordTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RecordTextTest, OperatorNameIsQuotedAndDefused) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    setting(QMGEN2_TEST_INFO_OPERATOR_NAME, GetParam().operatorName);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(checkedFields(rows()[0]),
              Fields("blank", "done", kBlankDoneText,
                     {"", "", "", "", "", "", "30", "30", "64", "0", "", "", "", Certificate(1)},
                     GetParam().field + ",QM Gen2 pH,QM2-100,1,2.07.013"));
}

INSTANTIATE_TEST_SUITE_P(Names, RecordTextTest, ::testing::ValuesIn(textCases),
                         [](const auto &param) { return std::string(param.param.name); });

// A text with a line break in it (a message of two lines) is one quoted
// field: a CSV reader gets the row back as one record with the text whole.
// No run of today's program ends on such a message, so the row is asked
// for directly.
using Records = std::vector<std::vector<std::string>>;

// RFC 4180 as spreadsheets read it: a CR, an LF or a CR LF outside quotes
// ends a record; inside quotes everything is the field's, "" a quote.
Records ReadCsv(const std::string &text) {
    Records records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::exchange(field, {}));
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.push_back(std::exchange(field, {}));
            records.push_back(std::exchange(record, {}));
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

struct LineBreakCase {
    const char *name;
    std::string message;
};

const LineBreakCase lineBreakCases[] = {
    {"LineFeed", "Unable to communicate with QMG2 device.\nCheck the cable."},
    {"CarriageReturn", "Unable to communicate with QMG2 device.\rCheck the cable."},
    {"CrLf", "Unable to communicate with QMG2 device.\r\nCheck the cable."},
    {"TrailingLineFeed", "Unable to communicate with QMG2 device.\n"},
};

class RecordLineBreakTest : public RecordTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(RecordLineBreakTest, MessageOfTwoLinesStaysOneRecord) {
    CalibrationRun run;
    run.procedure = QMGEN2_PROC_BLANK;
    run.outcome.result = CalibrationResult::Failed;
    std::snprintf(run.outcome.message, sizeof run.outcome.message, "%s", GetParam().message.c_str());
    std::snprintf(run.endedAt, sizeof run.endedAt, "2026-12-31T12:00:00+00:00");
    std::snprintf(run.location, sizeof run.location, "%s", records.c_str());

    CalibrationRecord_Write(run);

    const Records read = ReadCsv(recordText());
    ASSERT_EQ(read.size(), 2u) << recordText();
    ASSERT_EQ(read[1].size(), read[0].size()) << recordText();
    EXPECT_EQ(read[0][3], "Outcome");
    EXPECT_EQ(read[1][3], GetParam().message);
    EXPECT_EQ(read[1][2], "failed");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordLineBreakTest, ::testing::ValuesIn(lineBreakCases), ParamName);

// Compared as paths: on Windows "/" and "\\" separate alike.
std::set<fs::path> Names(const std::string &path) {
    std::set<fs::path> names;
    for (const auto &entry : fs::recursive_directory_iterator(TestWorkDir::Path(path)))
        names.insert(entry.path());
    return names;
}

// Without a location the program is as it always was: the same texts, no
// file, and the settings file untouched by the blank run.
struct NoLocationCase {
    const char *name;
    const char *location; // nullptr: the default file as start-up writes it
    bool settingsRemoved; // the operator deletes the settings file before the run
};

class RecordOffTest : public RecordTest, public ::testing::WithParamInterface<NoLocationCase> {};

TEST_P(RecordOffTest, NoRecordAndNothingElseChanges) {
    const NoLocationCase &c = GetParam();
    if (c.location == nullptr)
        ASSERT_NO_FATAL_FAILURE(connect());
    else
        ASSERT_NO_FATAL_FAILURE(connectWith(c.location));
    if (c.settingsRemoved)
        fs::remove(dir->file("QMGEN2_Test_Info.txt"));
    const std::string settings = dir->read("QMGEN2_Test_Info.txt");
    const std::set<fs::path> files = Names(dir->path());

    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(dir->read("QMGEN2_Test_Info.txt"), settings);
    EXPECT_EQ(fs::exists(dir->file("QMGEN2_Test_Info.txt")), !c.settingsRemoved);
    device->scriptRS({"672"});
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(messages(), kSolutionDoneText);

    std::set<fs::path> now = Names(dir->path());
    now.insert(TestWorkDir::Path(dir->file("QMGEN2_Test_Info.txt"))); // the solution run stores its current
    std::set<fs::path> expected = files;
    expected.insert(TestWorkDir::Path(dir->file("QMGEN2_Test_Info.txt")));
    EXPECT_EQ(now, expected);
    EXPECT_FALSE(fs::exists(std::string("/") + CALIBRATION_RECORD_FILE_NAME));
    EXPECT_TRUE(mem::Popups().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordOffTest,
                         ::testing::Values(NoLocationCase{"DefaultSettings", nullptr, false},
                                           NoLocationCase{"SpacesOnly", "   ", false},
                                           NoLocationCase{"SettingsFileGone", nullptr, true}),
                         [](const auto &param) { return std::string(param.param.name); });

// A location that cannot take the record: the outcome stands, one line
// follows it, and a popup says that the record is pending and why (before
// the calibration's own popup, where one ends the run).
struct UnwritableCase {
    const char *name;
    std::string location; // under the working directory; "plain" is a regular file
    int button;
    Commands rs;
    std::string message; // the outcome's own text
    int colour;
};

const UnwritableCase unwritableCases[] = {
    {"MissingDirectory", "missing", PANEL_BLANK_CAL, {"30"}, kBlankDoneText, VAL_GREEN},
    {"RegularFile", "plain", PANEL_BLANK_CAL, {"30"}, kBlankDoneText, VAL_GREEN},
    {"UnderARegularFile", "plain/records", PANEL_SOLUTION_CAL, {"672"}, kSolutionDoneText, VAL_GREEN},
    {"AfterTheLimitPopup",
     "missing",
     PANEL_BLANK_CAL,
     {"100", "90", "80", "70", "60"},
     AfterPopup(kBlankWaitingText, kLimitText),
     VAL_RED},
};

class RecordUnwritableTest : public RecordTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(RecordUnwritableTest, OutcomeUnchangedAndOneLineTellsIt) {
    const UnwritableCase &c = GetParam();
    dir->write("plain", "not a directory");
    const std::string location = dir->file(c.location);
    ASSERT_NO_FATAL_FAILURE(connectWith(location));
    device->scriptRS(c.rs);
    run(c.button);
    const std::string pending = "\nCalibration record pending: " + location;
    if (c.colour == VAL_GREEN) {
        EXPECT_EQ(messages(), c.message + pending);
    } else { // written when the popup was about to show: the line under the waiting text follows
        EXPECT_EQ(messages(), kBlankWaitingText + pending + "\nBlank Calibration failed: " + kLimitText);
    }
    const bool blank = c.button == PANEL_BLANK_CAL;
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, blank ? PANEL_BLANK_CAL_LED : PANEL_SOLUTION_CAL_LED),
              c.colour);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    ASSERT_EQ(mem::Popups().size(), c.colour == VAL_RED ? 2u : 1u);
    EXPECT_EQ(mem::Popups()[0].title, "Calibration Record Pending");
    EXPECT_EQ(dir->read("plain"), "not a directory");
    EXPECT_FALSE(fs::exists(dir->file("missing")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordUnwritableTest, ::testing::ValuesIn(unwritableCases),
                         [](const auto &param) { return std::string(param.param.name); });

// Appends leave what is already in the file byte for byte; a header only
// goes into a new or empty file.
struct AppendCase {
    const char *name;
    const char *before; // the file's content before the runs; nullptr: no file
    std::string kept;   // what the file must begin with afterwards
};

const AppendCase appendCases[] = {
    {"NoFile", nullptr, kRecordHeader},
    {"EmptyFile", "", kRecordHeader},
    {"EarlierRows", nullptr, ""}, // "": what the first run below leaves
};

class RecordAppendTest : public RecordTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(RecordAppendTest, EarlierContentStaysByteForByte) {
    const AppendCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    const std::string name = "records/" + std::string(CALIBRATION_RECORD_FILE_NAME);
    if (c.before != nullptr)
        dir->write(name, c.before);
    std::string kept = c.kept;
    if (kept.empty()) {
        device->scriptRS({"30"});
        run(PANEL_BLANK_CAL);
        kept = dir->read(name);
        ASSERT_EQ(rows().size(), 1u);
    }

    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    device->scriptRS({"672"});
    run(PANEL_SOLUTION_CAL);
    const std::string text = dir->read(name);
    ASSERT_EQ(text.substr(0, kept.size()), kept);
    const std::string added = text.substr(kept.size());
    EXPECT_EQ(added.find("Date and time"), std::string::npos) << "a second header";
    std::vector<std::string> lines;
    for (size_t at = 0; at < added.size();) {
        const size_t end = added.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(added.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].find(',') + 1, 10), "blank,done");
    EXPECT_EQ(lines[1].substr(lines[1].find(',') + 1, 13), "solution,done");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordAppendTest, ::testing::ValuesIn(appendCases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace

namespace {

// A station that requires the unit's serial number starts no calibration
// without one; with one entered, every run's row names it.
TEST_F(RecordTest, SerialNumberRequiredBeforeTheRunAndNamedInItsRow) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    const QMGen2TestInfoChange required = {
        QMGEN2_TEST_INFO_ITEM_COUNT + QMGEN2_TEST_INFO_LINE_SERIAL_REQUIRED, 0, "yes"};
    ASSERT_EQ(QMGEN2_Test_Info_SaveStationValues(&required, 1), 1);
    const size_t sentBefore = sentSinceConnect().size();
    run(PANEL_BLANK_CAL);
    const std::string refused =
        "Enter or scan the unit's serial number before the calibration: Station Details require one.";
    EXPECT_EQ(messages(), refused);
    EXPECT_EQ(sentSinceConnect().size(), sentBefore) << "nothing goes to the device";
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_RED);

    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SERIAL_NUMBER,
                      "SN\x01"
                      "42");
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(
        messages(),
        "The serial number must be one line of UTF-8 text without control characters, at most 100 bytes.");

    mem::SetEntryText(QMGen2_PanelHandle, PANEL_SERIAL_NUMBER, "  SN-0042 ");
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    const std::vector<std::string> got = rows();
    ASSERT_EQ(got.size(), 3u);
    // The first run's row (its time is that of the first run, not of the last one checkedFields knows).
    EXPECT_EQ(got[0]
                  .substr(got[0].find(',') + 1)
                  .rfind("blank,failed," + refused + ",as specified," + who + ",,test-station,", 0),
              0u)
        << got[0];
    EXPECT_NE(got[2].find("," + who + ",SN-0042,test-station,"), std::string::npos) << got[2];
}

} // namespace
