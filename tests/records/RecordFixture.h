// RecordFixture.h - the program on the in-memory platform, connected, with
// the settings file's particulars and a certificate storage location
// ("records" in the working directory), and the files that runs leave there.
#pragma once

#include "CalibrationFixture.h"

#include "MemPlatform.h"
#include "programstate/QMGen2State.h"
#include "records/CalibrationRecord.h"
#include "records/RecordSigning.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr char kRecordHeader[] =
    "Date and time,Procedure,Result,Outcome,Approach,Operator's name,Product's name,Part number,"
    "COM port,Firmware version,Serial number,Host name,Solution current (mA),Reference meter,"
    "Reference due date,GB value,Target,Band lower,Band upper,Centre,As found,As found verdict,As left,"
    "As left spread,As left verdict,IDP counts sent,DDP counts sent,Deviation (counts),Deviation (mA),"
    "Deviation (% of span),Verdict,Certificate number,Certificate SHA-256,Sequence number,Station key,"
    "Previous row hash,Row hash,Signature\r\n";

// The fingerprint of the station's key (the working directory's; made when missing).
inline std::string StationFingerprint() {
    RecordStationKey key;
    std::string why;
    return RecordSigning_StationKey(key, why) > 0 ? RecordSigning_Fingerprint(key.publicHex) : why;
}

// The number of the day's `sequence`-th certificate, as a row holds it once
// checkedFields has put "<day>" for the date of the row's own day.
inline std::string Certificate(int sequence) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", sequence);
    return std::string("QMG2-<day>-") + digits;
}

// The process's time zone, as the C library's localtime takes it.
inline void SetTimeZone(const char *tz) {
#ifdef _WIN32
    _putenv_s("TZ", tz);
    _tzset();
#else
    setenv("TZ", tz, 1);
    tzset();
#endif
}
inline void ClearTimeZone() {
#ifdef _WIN32
    _putenv_s("TZ", "");
    _tzset();
#else
    unsetenv("TZ");
    tzset();
#endif
}

inline long long SecondsSinceEpochOfUtc(std::tm &t) {
#ifdef _WIN32
    return static_cast<long long>(_mkgmtime(&t));
#else
    return static_cast<long long>(timegm(&t));
#endif
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS+HH:MM"; -1 when it has another form.
inline long long InstantOf(const std::string &text) {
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
    return SecondsSinceEpochOfUtc(t) - offset;
}

class RecordTest : public CalibrationTest {
  protected:
    void SetUp() override {
        CalibrationTest::SetUp();
        records = dir->file("records");
        std::filesystem::create_directory(records);
    }
    void TearDown() override {
        ClearTimeZone();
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
        std::ifstream in(TestWorkDir::Path(recordFile()), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The rows after the header, each without its CR LF; checks the header.
    std::vector<std::string> rows() const {
        const std::string text = recordText();
        EXPECT_EQ(text.substr(0, sizeof kRecordHeader - 1), kRecordHeader);
        std::vector<std::string> out;
        for (size_t at = sizeof kRecordHeader - 1; at < text.size();) {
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
    // during the run, in local time with the offset of `offset` ("" any); a
    // certificate number of the row's own day shows that day as "<day>".
    std::string checkedFields(const std::string &row, const std::string &offset = "") const {
        const std::string when = row.substr(0, row.find(','));
        const long long instant = InstantOf(when);
        EXPECT_GE(instant, static_cast<long long>(before)) << when;
        EXPECT_LE(instant, static_cast<long long>(after)) << when;
        if (!offset.empty()) {
            EXPECT_EQ(when.substr(when.size() - 6), offset) << when;
        }
        // The chain's fields (checked by the verification's own tests) stand
        // last: the certificate's SHA-256 (empty without one), the sequence
        // number, the station's key, the previous row's hash, the row's and
        // its signature.
        std::string fields = row.substr(when.size() + 1);
        const size_t sizes[] = {128, 64, 64, 64, 0, 64}; // from the last; 0: a number
        for (int i = 0; i < 6; ++i) {
            const size_t comma = fields.rfind(',');
            EXPECT_NE(comma, std::string::npos) << row;
            const std::string field = fields.substr(comma + 1);
            if (sizes[i] == 0)
                EXPECT_TRUE(!field.empty() && field.find_first_not_of("0123456789") == std::string::npos)
                    << row;
            else
                EXPECT_TRUE((i == 5 && field.empty()) || field.size() == sizes[i]) << row;
            fields.erase(comma == std::string::npos ? 0 : comma);
        }
        const std::string day = "QMG2-" + when.substr(0, 4) + when.substr(5, 2) + when.substr(8, 2) + "-";
        for (size_t at = fields.find(day); at != std::string::npos; at = fields.find(day, at))
            fields.replace(at, day.size(), "QMG2-<day>-");
        return fields;
    }

    std::string records;
    std::time_t before = 0, after = 0;
};
