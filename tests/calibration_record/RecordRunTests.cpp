// The calibration record seen from outside: the program on the in-memory
// platform runs blank and solution calibrations against the device model, and
// the tests read the CSV file that the runs leave in the record directory.
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "calibration/CalibrationRecord.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <set>

namespace fs = std::filesystem;

namespace {

const char header[] = "Date and time,Procedure,Result,Outcome,Operator's name,Product's name,Part number,"
                      "COM port,Firmware version,Solution current (mA),GB value,Target,Band lower,Band upper,"
                      "Centre,As found,As left,IDP counts sent,DDP counts sent,Deviation (counts),"
                      "Deviation (mA),Deviation (% of span)\r\n";

// Operator, product, part number, COM port and firmware version as the fixture's runs have them.
const std::string who = "Ann Example,QM Gen2 pH,QM2-100,1,2.07.013";

std::string Join(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string &field : fields)
        out += (&field == fields.begin() ? "" : ",") + field;
    return out;
}

// A row after its date and time: procedure, result, outcome, the run's
// particulars (`people`: operator, product, part number, COM port, firmware
// version), then current, GB, target, lower, upper, centre, as found, as
// left, IDP and DDP counts, deviation in counts, mA and per cent.
std::string Fields(const std::string &procedure, const std::string &result, const std::string &outcome,
                   std::initializer_list<std::string> values, const std::string &people = who) {
    return Join({procedure, result, outcome, people}) + "," + Join(values);
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS+HH:MM"; -1 when it has another form.
long long InstantOf(const std::string &text) {
    const std::string form = "0000-00-00T00:00:00+00:00"; // 0 a digit, + a sign
    if (text.size() != form.size())
        return -1;
    for (size_t i = 0; i < form.size(); ++i) {
        const bool fits = form[i] == '0'   ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                          : form[i] == '+' ? text[i] == '+' || text[i] == '-'
                                           : text[i] == form[i];
        if (!fits)
            return -1;
    }
    std::tm t{};
    char sign = '+';
    int hours = 0, minutes = 0;
    std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                &t.tm_hour, &t.tm_min, &t.tm_sec, &sign, &hours, &minutes);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const long long offset = (sign == '-' ? -1 : 1) * (hours * 3600LL + minutes * 60LL);
    return static_cast<long long>(timegm(&t)) - offset;
}

class RecordTest : public CalibrationTest {
  protected:
    void SetUp() override {
        CalibrationTest::SetUp();
        records = dir->file("records");
        fs::create_directory(records);
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
        CalibrationTest::TearDown();
    }

    // Connects, then fills the settings file's particulars and the location.
    void connectWith(const std::string &location, const qmg2sim::DeviceConfig &config = {}) {
        ASSERT_NO_FATAL_FAILURE(connect(config));
        setting(QMGEN2_TEST_INFO_OPERATOR_NAME, "Ann Example");
        setting(QMGEN2_TEST_INFO_PRODUCT_NAME, "QM Gen2 pH");
        setting(QMGEN2_TEST_INFO_PART_NUMBER, "QM2-100");
        setting(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, location);
    }
    static void setting(int item, const std::string &text) {
        ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(item, 0, text.c_str()), 1);
    }

    // Presses a calibration button; `before` and `after` bracket the run in wall-clock seconds.
    void run(int button, const std::string &entry = "14.9") {
        if (button == PANEL_SOLUTION_CAL)
            typeSolutionCurrent(entry);
        before = std::time(nullptr);
        press(button);
        after = std::time(nullptr);
    }

    std::string recordFile() const { return records + "/" + CALIBRATION_RECORD_FILE_NAME; }
    std::string recordText() const {
        return fs::exists(recordFile()) ? dir->read("records/" + std::string(CALIBRATION_RECORD_FILE_NAME))
                                        : "";
    }

    // The rows after the header, each without its CR LF; checks the header.
    std::vector<std::string> rows() const {
        const std::string text = recordText();
        EXPECT_EQ(text.substr(0, sizeof header - 1), header);
        std::vector<std::string> out;
        for (size_t at = sizeof header - 1; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "row without CR LF";
            if (end == std::string::npos)
                break;
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }

    // A row's fields after its date and time, which must be the wall clock
    // during the run, in local time with the offset of `offset` ("" any).
    std::string checkedFields(const std::string &row, const std::string &offset = "") const {
        const std::string when = row.substr(0, row.find(','));
        const long long instant = InstantOf(when);
        EXPECT_GE(instant, static_cast<long long>(before)) << when;
        EXPECT_LE(instant, static_cast<long long>(after)) << when;
        if (!offset.empty()) {
            EXPECT_EQ(when.substr(when.size() - 6), offset) << when;
        }
        return row.substr(when.size() + 1);
    }

    std::string records;
    std::time_t before = 0, after = 0;
};

TEST_F(RecordTest, BlankAndSolutionRunsAppendARowEachWithEveryField) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"31", "12"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    ASSERT_EQ(rows().size(), 1u);
    const std::string blankRow = checkedFields(rows()[0]);
    // The set-up's IDP=64 counts; a blank run has no current, GB, target, band or deviation.
    EXPECT_EQ(blankRow, Fields("blank", "done", kBlankDoneText,
                               {"", "", "", "", "", "", "31", "12", "84", "0", "", "", ""}));

    // Band 612..732 around 672; two single steps down, and the crossing keeps 669.
    device->scriptRS({"684", "676", "669"});
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(sentSinceConnect().back(), "SV=2");
    EXPECT_EQ(messages(), kSolutionDoneText);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(checkedFields(rows()[1]), Fields("solution", "done", kSolutionDoneText,
                                               {"14.9", "25", "672", "612", "732", "672", "684", "669", "2",
                                                "0", "-3", "-0.046875", "-0.29296875"}));
}

struct ZoneCase {
    const char *name;
    const char *tz; // POSIX TZ: the sign is west of UTC
    const char *offset;
};

class RecordTimeTest : public RecordTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(RecordTimeTest, DateAndTimeIsLocalWithItsOffset) {
    setenv("TZ", GetParam().tz, 1);
    tzset();
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(rows().size(), 1u);
    checkedFields(rows()[0], GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Zones, RecordTimeTest,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", "+00:00"},
                                           ZoneCase{"HalfHourEast", "<+0530>-5:30", "+05:30"},
                                           ZoneCase{"West", "<-0345>3:45", "-03:45"}),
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
     Fields("solution", "failed", kInvalidEntryText, {"", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"EntryOutOfRange", PANEL_SOLUTION_CAL, "5.99", {}, "", "",
     Fields("solution", "failed", kRangeText, {"5.99", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"GbNeverAnswered", PANEL_SOLUTION_CAL, "14.9", {}, "GB", "",
     Fields("solution", "failed", kCommFailureText, {"14.9", "", "", "", "", "", "", "", "", "", "", "", ""})},
    {"BlankSdpNeverAcknowledged", PANEL_BLANK_CAL, "", {}, "SDP=", "",
     Fields("blank", "failed", kCommFailureText, {"", "", "", "", "", "", "", "", "0", "0", "", "", ""})},
    {"BlankRsNeverAnswered", PANEL_BLANK_CAL, "", {}, "RS", "",
     Fields("blank", "failed", kRsFailureText, {"", "", "", "", "", "", "", "", "64", "0", "", "", ""})},
    {"BlankLimit", PANEL_BLANK_CAL, "", {"100", "90", "80", "70", "60"}, "", "",
     Fields("blank", "failed", kLimitText, {"", "", "", "", "", "", "100", "60", "144", "0", "", "", ""})},
    // RS under the stop request takes no reading: nothing was found.
    {"BlankStoppedBeforeTheFirstReading", PANEL_BLANK_CAL, "", {}, "", "SDP=1",
     Fields("blank", "stopped", kBlankStoppedText, {"", "", "", "", "", "", "", "", "64", "0", "", "", ""})},
    // GB under the stop request reads nothing, so there is no target either.
    {"SolutionStoppedWhileGbWaits", PANEL_SOLUTION_CAL, "14.9", {}, "GB", "GB",
     Fields("solution", "stopped", "Solution Calibration was stopped by the user.",
            {"14.9", "", "", "", "", "", "", "", "0", "0", "", "", ""})},
    {"SolutionLimit", PANEL_SOLUTION_CAL, "14.9", {"250", "300", "330", "360"}, "", "",
     Fields("solution", "failed", kLimitText,
            {"14.9", "25", "672", "612", "732", "672", "250", "360", "0", "80", "-312", "-4.875", "-30.46875"})},
    {"SolutionSaveNeverAcknowledged", PANEL_SOLUTION_CAL, "14.9", {"672"}, "SV=", "",
     Fields("solution", "failed", kCommFailureText,
            {"14.9", "25", "672", "612", "732", "672", "672", "672", "0", "0", "0", "0", "0"})},
    // The undone last step is not read again: the device is back where it was
    // read before that step, so that reading is as left.
    {"SolutionUndoneStep", PANEL_SOLUTION_CAL, "14.9", {"660", "669", "676"}, "", "",
     Fields("solution", "done", kSolutionDoneText,
            {"14.9", "25", "672", "612", "732", "672", "660", "669", "1", "2", "-3", "-0.046875", "-0.29296875"})},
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
    {"Tab", "\tcmd", "'\tcmd"},
    {"FormulaSignInside", "A=B", "A=B"},
};

class RecordTextTest : public RecordTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RecordTextTest, OperatorNameIsQuotedAndDefused) {
    ASSERT_NO_FATAL_FAILURE(connectWith(records));
    setting(QMGEN2_TEST_INFO_OPERATOR_NAME, GetParam().operatorName);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(checkedFields(rows()[0]), Fields("blank", "done", kBlankDoneText,
                                               {"", "", "", "", "", "", "30", "30", "64", "0", "", "", ""},
                                               GetParam().field + ",QM Gen2 pH,QM2-100,1,2.07.013"));
}

INSTANTIATE_TEST_SUITE_P(Names, RecordTextTest, ::testing::ValuesIn(textCases),
                         [](const auto &param) { return std::string(param.param.name); });

std::set<std::string> Names(const std::string &path) {
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(path))
        names.insert(entry.path().string());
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
    const std::set<std::string> files = Names(dir->path());

    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(messages(), kBlankDoneText);
    EXPECT_EQ(dir->read("QMGEN2_Test_Info.txt"), settings);
    EXPECT_EQ(fs::exists(dir->file("QMGEN2_Test_Info.txt")), !c.settingsRemoved);
    device->scriptRS({"672"});
    run(PANEL_SOLUTION_CAL, "14.9");
    EXPECT_EQ(messages(), kSolutionDoneText);

    std::set<std::string> now = Names(dir->path());
    now.insert(dir->file("QMGEN2_Test_Info.txt")); // the solution run stores its current
    std::set<std::string> expected = files;
    expected.insert(dir->file("QMGEN2_Test_Info.txt"));
    EXPECT_EQ(now, expected);
    EXPECT_FALSE(fs::exists(std::string("/") + CALIBRATION_RECORD_FILE_NAME));
    EXPECT_TRUE(mem::Popups().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordOffTest,
                         ::testing::Values(NoLocationCase{"DefaultSettings", nullptr, false},
                                           NoLocationCase{"SpacesOnly", "   ", false},
                                           NoLocationCase{"SettingsFileGone", nullptr, true}),
                         [](const auto &param) { return std::string(param.param.name); });

// A location that cannot take the record: the outcome stands, one line follows it.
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
     kBlankWaitingText,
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
    EXPECT_EQ(messages(), c.message + "\nCalibration record not written: " + location);
    const bool blank = c.button == PANEL_BLANK_CAL;
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, blank ? PANEL_BLANK_CAL_LED : PANEL_SOLUTION_CAL_LED),
              c.colour);
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    EXPECT_EQ(mem::Popups().size(), c.colour == VAL_RED ? 1u : 0u);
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
    {"NoFile", nullptr, header},
    {"EmptyFile", "", header},
    {"EarlierRows", nullptr, ""}, // "": what the first run below leaves
    {"ForeignContent", "kept as it is,\"even \"\"this\"\"\"\r\n", "kept as it is,\"even \"\"this\"\"\"\r\n"},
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
