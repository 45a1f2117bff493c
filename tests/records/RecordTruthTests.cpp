// The record tells what the device was left with: a run that did not save is
// never recorded as done, a save acknowledged after Stop is, and the firmware
// version is that of the device connected now, as valid UTF-8. Columns are
// found by their titles in the header.
#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include "records/CalibrationRecord.h"
#include "testinfo/QMGen2TestInfo.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Row = std::map<std::string, std::string>; // column title -> field

// One CSV line into its fields: quoted fields may hold commas and doubled quotes.
std::vector<std::string> SplitCsv(const std::string &line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

class RecordTruthTest : public CalibrationTest {
  protected:
    void connectRecording(const qmg2sim::DeviceConfig &config = {}) {
        ASSERT_NO_FATAL_FAILURE(connect(config));
        records = dir->file("records");
        fs::create_directory(records);
        ASSERT_EQ(QMGEN2_Test_Info_SaveItemValue(QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, 0, records.c_str()),
                  1);
    }

    std::vector<Row> rows() const {
        const std::string text = dir->read("records/" + std::string(CALIBRATION_RECORD_FILE_NAME));
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        std::vector<Row> out;
        if (lines.empty())
            return out;
        const std::vector<std::string> titles = SplitCsv(lines[0]);
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> fields = SplitCsv(lines[i]);
            Row row;
            for (size_t f = 0; f < titles.size() && f < fields.size(); ++f)
                row[titles[f]] = fields[f];
            out.push_back(row);
        }
        return out;
    }

    std::string records;
};

} // namespace

TEST_F(RecordTruthTest, ReadingThatDriftedOutOfTheBandIsRecordedAsFailed) {
    ASSERT_NO_FATAL_FAILURE(connectRecording());
    device->scriptRS({"700", "740", "745", "750", "755", "760", "765"});
    typeSolutionCurrent("14.9");
    press(PANEL_SOLUTION_CAL);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]["Result"], "failed");
    EXPECT_EQ(rows()[0]["Outcome"], kLimitText);
    EXPECT_EQ(rows()[0]["As left"], "765");
    EXPECT_EQ(device->saveCount(), 0);
}

TEST_F(RecordTruthTest, SaveAcknowledgedAfterStopIsRecordedAsDone) {
    qmg2sim::DeviceConfig late;
    late.lateReplyMs = 3000;
    ASSERT_NO_FATAL_FAILURE(connectRecording(late));
    device->scriptRS({"30"});
    pressStopAfter("SV=1", 1000);
    press(PANEL_BLANK_CAL);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]["Result"], "done");
    EXPECT_EQ(rows()[0]["Outcome"], kBlankDoneText);
    EXPECT_EQ(device->savedSV(), 1);
}

TEST_F(RecordTruthTest, FirmwareVersionIsTheConnectedDevicesAndLooksLikeOne) {
    struct Case {
        const char *name;
        std::string reply; // to VER; "" none
        std::string field; // in the record
    } cases[] = {
        // After a device with 1.11, one that does not answer VER.
        {"no version from the device connected now", "", ""},
        // What does not look like a version is none: stray bytes, characters outside ASCII.
        {"stray bytes",
         "\xff"
         "1.0\xfe",
         ""},
        {"characters outside ASCII", "\xc3\xa9\xc3\xa9.1", ""},
        {"a version", "2.07.013", "2.07.013"},
    };
    qmg2sim::DeviceConfig config;
    config.version = "1.11";
    ASSERT_NO_FATAL_FAILURE(connectRecording(config));
    size_t runs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        press(PANEL_DISCONNECT);
        device->scriptReplies("VER", {c.reply});
        press(PANEL_CONNECT);
        ASSERT_EQ(QMGen2_DeviceConnected, 1);
        device->scriptRS({"30"});
        press(PANEL_BLANK_CAL);
        ASSERT_EQ(rows().size(), ++runs);
        EXPECT_EQ(rows().back()["Firmware version"], c.field);
    }
}
