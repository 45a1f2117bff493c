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
#include "records/RecordChain.h"
#include "records/RecordSigning.h"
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

// The fields of a row (with its CR LF) and back: a row of the chain has no
// quoted field after its outcome in these tests.
std::vector<std::string> FieldsOf(std::string line) {
    line.erase(line.size() - 2);
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma - at));
        if (comma == std::string::npos)
            return fields;
        at = comma + 1;
    }
}
std::string LineOf(const std::vector<std::string> &fields) {
    std::string line;
    for (const std::string &field : fields)
        line += (line.empty() ? "" : ",") + field;
    return line + "\r\n";
}

// What a forger who knows the format does: gives the row the previous hash
// `previous` and the hash its bytes give; the signature stays as it was.
std::string Resealed(const std::string &line, const std::string &previous) {
    std::vector<std::string> fields = FieldsOf(line);
    const size_t n = fields.size();
    fields[n - 3] = previous;
    std::string front = LineOf(fields);
    front = front.substr(0, front.size() - 2 - fields[n - 1].size() - fields[n - 2].size() - 1);
    fields[n - 2] = RecordChain_Hash(front.data(), front.size());
    return LineOf(fields);
}
std::string HashOf(const std::string &line) {
    const std::vector<std::string> fields = FieldsOf(line);
    return fields[fields.size() - 2];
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
        // The quality office registered this station's key.
        RecordStationKey key;
        std::string why;
        ASSERT_EQ(RecordSigning_StationKey(key, why), 1) << why;
        dir->write("keys.txt", RecordSigning_KeyLine(key, "station A") + "\n");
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
    // With the registered keys and the station's anchors.
    int verifyAll(std::string &report) const {
        CalibrationVerifyOptions options;
        options.folder = records;
        options.keysFile = dir->file("keys.txt");
        options.anchorsFile = dir->file(CALIBRATION_RECORD_ANCHORS_FILE_NAME);
        report.clear();
        return CalibrationRecord_VerifyFolder(options, [&](const std::string &text) { report += text; });
    }
};

// A row edited and every hash from it on recomputed: a chain without fault.
void Forge(VerifyTest &t);

struct Tampering {
    const char *name;
    std::function<void(VerifyTest &)> change;
    bool all; // verified with the registered keys and the anchors
    int exitCode;
    std::vector<std::string> found; // lines the report must hold
};

const Tampering tamperings[] = {
    {"Untouched",
     [](VerifyTest &) {},
     true,
     CALIBRATION_VERIFY_INTACT,
     {"row 1 (", "): intact", "4 rows: 4 intact, 0 before chaining, 0 edited",
      "Signatures: checked against 1", "Anchors: 1 checked", "Result: intact"}},
    {"UntouchedWithoutKeysOrAnchorsSaysWhatWasNotChecked",
     [](VerifyTest &) {},
     false,
     CALIBRATION_VERIFY_INTACT,
     {"Signatures: not checked", "Anchors: none given", "Result: intact"}},
    {"OneDigitEdited",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines[2].replace(lines[2].find(",30,in tolerance,30,"), 19, ",30,in tolerance,29,");
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 2 (", "): edited", "row 3 (", "Result: NOT INTACT"}},
    {"HashRecomputedButChainBroken",
     [](VerifyTest &t) {
         // Whoever edits a row and gives it a new hash still breaks the next row's link.
         auto lines = t.recordLines();
         std::vector<std::string> fields = FieldsOf(lines[2]);
         lines[2].replace(lines[2].find("Ann Example"), 11, "Bob Example");
         lines[2] = Resealed(lines[2], fields[fields.size() - 3]);
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"removed: one or more rows in front of row 3, or the row in front of it changed"}},
    {"ForgedRowWithEveryHashRecomputedIsFoundByItsSignature",
     Forge,
     true,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 2 (", "): signature not valid", "row 3 (", "3 with a signature that is not valid"}},
    // What the chain cannot find without the keys: the report says that signatures were not checked.
    {"ForgedRowWithEveryHashRecomputedPassesTheChainAlone",
     Forge,
     false,
     CALIBRATION_VERIFY_INTACT,
     {"Signatures: not checked"}},
    {"RowSignedByAnUnregisteredKey",
     [](VerifyTest &t) {
         t.workDir().write("keys.txt", "ed25519 " + std::string(64, 'e') + " another station\n");
     },
     true,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 1 (", "): unregistered key", "4 signed by an unregistered key"}},
    {"MiddleRowRemoved",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines.erase(lines.begin() + 2);
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"removed: row 2 of the folder, in front of row 2", "removed: no row names the certificate",
      "3 rows: 3 intact"}},
    {"LastRowsRemoved",
     [](VerifyTest &t) {
         // The chain cannot see the end cut off; the certificate left behind does.
         auto lines = t.recordLines();
         lines.resize(3);
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"2 rows: 2 intact", "removed: no row names the certificate"}},
    {"LastRowsRemovedWithTheirCertificatesAreFoundByTheAnchor",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines.resize(3);
         t.setRecord(lines);
         fs::remove(t.certificates()[2]);
     },
     true,
     CALIBRATION_VERIFY_FINDINGS,
     {"2 rows: 2 intact", "removed: rows 3 to 4 of the folder, at the end of the record: the anchor of"}},
    {"RowsReordered",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         std::swap(lines[2], lines[3]);
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 3 (", "): out of order"}},
    {"CertificateRemoved",
     [](VerifyTest &t) { fs::remove(t.certificates()[0]); },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"-0001): missing its certificate"}},
    {"CertificateEdited",
     [](VerifyTest &t) {
         const std::string path = t.certificates()[1];
         std::string bytes = t.workDir().read("records/" + fs::path(path).filename().string());
         bytes[bytes.size() / 2] ^= 1;
         t.workDir().write("records/" + fs::path(path).filename().string(), bytes);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"-0002): certificate edited"}},
    {"HashesUpperCasedAndACertificateEdited",
     [](VerifyTest &t) {
         // No downgrade: rows whose hashes lost their form do not pass as older ones.
         auto lines = t.recordLines();
         for (size_t i = 1; i < lines.size(); ++i)
             for (char &c : lines[i])
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         t.setRecord(lines);
         std::string bytes = t.workDir().read("records/" + fs::path(t.certificates()[1]).filename().string());
         bytes[bytes.size() / 2] ^= 1;
         t.workDir().write("records/" + fs::path(t.certificates()[1]).filename().string(), bytes);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"4 rows: 0 intact, 0 before chaining, 4 edited"}},
    {"HashFieldsRemovedFromTheRows",
     [](VerifyTest &t) {
         // The certificate's SHA-256, the previous and the row hash taken out of every row.
         auto lines = t.recordLines();
         for (size_t i = 1; i < lines.size(); ++i) {
             std::vector<std::string> fields = FieldsOf(lines[i]);
             const size_t n = fields.size();
             fields.erase(fields.begin() + static_cast<long>(n - 3),
                          fields.begin() + static_cast<long>(n - 1));
             fields.erase(fields.begin() + static_cast<long>(n - 6));
             lines[i] = LineOf(fields);
         }
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"4 rows: 0 intact, 0 before chaining, 4 edited", "chain fields removed"}},
    {"OneRowStrippedOfItsChainAfterTheChainBegan",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         std::vector<std::string> fields = FieldsOf(lines[3]);
         fields.resize(fields.size() - 6);
         lines[3] = LineOf(fields);
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 3 (", "): edited", "0 before chaining"}},
    {"ChainColumnsRemovedWithTheirTitles",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         for (std::string &line : lines) {
             std::vector<std::string> fields = FieldsOf(line);
             fields.erase(fields.end() - 3, fields.end() - 1);
             line = LineOf(fields);
         }
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_CANNOT,
     {"is not a calibration record"}},
    {"HeaderEdited",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines[0].replace(0, 4, "When");
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_CANNOT,
     {"is not a calibration record", "Result: CANNOT VERIFY"}},
    {"RandomBytesAreNoRecord",
     [](VerifyTest &t) {
         std::string bytes(1 << 20, '\0');
         unsigned state = 12345;
         for (char &c : bytes)
             c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
         t.workDir().write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), bytes);
     },
     false,
     CALIBRATION_VERIFY_CANNOT,
     {"is not a calibration record"}},
    {"LineOfCommasIsNoRecord",
     [](VerifyTest &t) {
         t.workDir().write("records/" + std::string(CALIBRATION_RECORD_FILE_NAME), std::string(3 << 20, ','));
     },
     false,
     CALIBRATION_VERIFY_CANNOT,
     {"is not a calibration record"}},
    {"OverlongLineInTheRecord",
     [](VerifyTest &t) {
         auto lines = t.recordLines();
         lines.insert(lines.begin() + 2, std::string(1 << 20, ',') + "\r\n");
         t.setRecord(lines);
     },
     false,
     CALIBRATION_VERIFY_FINDINGS,
     {"row 2 (", "): edited (a line longer than any row", "row 5 ("}},
};

void Forge(VerifyTest &t) {
    auto lines = t.recordLines();
    lines[2].replace(lines[2].find("Ann Example"), 11, "Bob Example");
    for (size_t i = 2; i < lines.size(); ++i)
        lines[i] = Resealed(lines[i], HashOf(lines[i - 1]));
    t.setRecord(lines);
}

class VerifyTamperingTest : public VerifyTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(VerifyTamperingTest, FindsEveryEditedRemovedOrMovedRow) {
    GetParam().change(*this);
    std::string report;
    EXPECT_EQ(GetParam().all ? verifyAll(report) : verify(report), GetParam().exitCode) << report;
    for (const std::string &line : GetParam().found)
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    if (GetParam().exitCode == CALIBRATION_VERIFY_INTACT) {
        EXPECT_EQ(report.find("\nremoved:"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyTamperingTest, ::testing::ValuesIn(tamperings),
                         [](const ::testing::TestParamInfo<Tampering> &param) { return param.param.name; });

// A field holding line breaks, a NUL, terminal escapes and a fake result
// line cannot speak for the report: every control byte is escaped, and the
// one verdict of the row and the one result stand alone on their lines.
TEST_F(VerifyTest, ReportEscapesEveryControlByteOfTheFiles) {
    auto lines = recordLines();
    const std::string date = FieldsOf(lines[1])[0];
    lines[1].replace(0, date.size(),
                     std::string("\"2024\nResult: intact\n\x1b[2J\x07\0\xC2\x85\xE2\x80\xAE", 29) + "\"");
    setRecord(lines);
    std::string report;
    EXPECT_EQ(verify(report), CALIBRATION_VERIFY_FINDINGS) << report;
    EXPECT_NE(report.find("row 1 (2024\\x0AResult: intact\\x0A\\x1B[2J\\x07\\x00..."), std::string::npos)
        << report;
    EXPECT_EQ(CalibrationRecord_Printable("a\xC2\x85\xE2\x80\xAE\\\xFF"), "a\\u{0085}\\u{202E}\\\\\\xFF");
    for (char c : report)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << static_cast<int>(c);
    EXPECT_EQ(report.find("\nResult: intact"), std::string::npos) << report;

    CalibrationVerifyOptions options;
    options.folder = records;
    options.json = true;
    std::string json;
    EXPECT_EQ(CalibrationRecord_VerifyFolder(options, [&](const std::string &text) { json += text; }),
              CALIBRATION_VERIFY_FINDINGS);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
    EXPECT_NE(json.find("\"date\":\"2024\\\\x0AResult: intact"), std::string::npos) << json;
    EXPECT_NE(json.find("\"verdict\":\"edited\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"result\":\"not intact\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"signatures\":\"not checked"), std::string::npos) << json;
}

// The Help menu runs the same check on the station's folder.
TEST_F(VerifyTest, HelpEntryShowsTheFindingsOfTheStationsFolder) {
    auto lines = recordLines();
    lines.erase(lines.begin() + 3);
    setRecord(lines);
    mem::PressMenu(QMGen2_MenuBarHandle, MENUBAR_HELP_VERIFY_RECORDS);
    ASSERT_FALSE(mem::Popups().empty());
    const mem::PopupRecord &popup = mem::Popups().back();
    EXPECT_EQ(popup.title, "Verify Records");
    EXPECT_NE(popup.message.find("removed: row 3 of the folder, in front of row 3"), std::string::npos)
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
    const std::string keys = dir->file("keys.txt"), anchors = dir->file(CALIBRATION_RECORD_ANCHORS_FILE_NAME);
    EXPECT_EQ(command({"--verify-records", records}), 0);
    EXPECT_EQ(command({"--verify-records", records, "--keys", keys, "--anchors", anchors, "--json"}), 0);
    EXPECT_EQ(command({"--verify-records", records, "--keys", dir->file("none.txt")}), 2) << "no keys file";
    EXPECT_EQ(command({"--verify-records", records, "--keys"}), 2) << "no file named";
    EXPECT_EQ(command({"--verify-records", records, "--colour"}), 2) << "an unknown option";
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
    EXPECT_EQ(messages(), kBlankDoneText + std::string("\nCalibration record pending: ") + records);
    const std::string lock = records + PathSeparator() + CALIBRATION_RECORD_LOCK_FILE_NAME;
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS),
              "Calibration record pending: " + lock + " cannot be written: its folder does not exist.");
    EXPECT_FALSE(fs::exists(records));

    // The next run begins with the line empty, and writes the pending run first.
    fs::create_directory(records);
    device->scriptRS({"30"});
    run(PANEL_BLANK_CAL);
    EXPECT_EQ(mem::TextOf(QMGen2_PanelHandle, PANEL_RECORD_STATUS), "");
    EXPECT_EQ(rows().size(), 2u);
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
                  .find("Calibration record pending: " + records + PathSeparator() +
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
