// The solution current entry at its limits: 99 characters, text that is not
// ASCII, and the invalid forms not already run through a whole calibration
// elsewhere. An invalid entry stores nothing and sends nothing.
#include "FaultFixture.h"

#include "MemPlatform.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"

#include <optional>

namespace {

const std::string kInvalid = "Solution Calibration|" + Told(kInvalidEntryText);
const std::string kOutOfRange = "Solution Calibration|" + Told(kRangeText);

struct EntryCase {
    const char *name;
    std::string typed;
    std::string popup;                 // "" for none
    std::optional<std::string> stored; // the settings file's current afterwards; nullopt: unchanged
};

const EntryCase entryCases[] = {
    // Not only digits and points once the spaces are gone.
    {"DecimalComma", "14,9", kInvalid, std::nullopt},
    {"PlusSign", "+14.9", kInvalid, std::nullopt},
    {"Exponent", "1.49e1", kInvalid, std::nullopt},
    {"Unit", "14.9 mA", kInvalid, std::nullopt},
    {"TabIsNoSpace", "14.9\t", kInvalid, std::nullopt},
    {"MicroSign", "14.9\xc2\xb5", kInvalid, std::nullopt}, // U+00B5
    {"FullWidthDigits", "\xef\xbc\x91\xef\xbc\x94.\xef\xbc\x99", kInvalid,
     std::nullopt},                                                             // U+FF11 U+FF14 . U+FF19
    {"ArabicIndicDigits", "\xd9\xa1\xd9\xa4.\xd9\xa9", kInvalid, std::nullopt}, // U+0661 U+0664 . U+0669
    {"Latin1ByteNotUtf8", "14.9\xb5", kInvalid, std::nullopt},
    // A NUL pasted in is a character like any other that the rules reject,
    // wherever it stands: the text is never read only up to it.
    {"NulThenText", std::string("14.9\0 this is not read", 22), kInvalid, std::nullopt},
    {"NulLast", std::string("14.9\0", 5), kInvalid, std::nullopt},
    {"NulFirst",
     std::string("\0"
                 "14.9",
                 5),
     kInvalid, std::nullopt},
    // Digits and points, but no number at the start.
    {"PointsOnly", "...", kInvalid, std::nullopt},
    {"PointPoint5", "..5", kInvalid, std::nullopt},
    {"SpacedPoints", " . . ", kInvalid, std::nullopt},
    // 99 characters, the most the entry holds.
    {"NinetyNineSpaces", std::string(99, ' '), kInvalid, std::nullopt},
    {"NinetyNineWithALetterLast", "14.9" + std::string(94, '0') + "x", kInvalid, std::nullopt},
    {"NinetyNineNines", std::string(99, '9'), kOutOfRange, std::nullopt}, // too large to store
    {"NinetyNineCharactersValid", "14.9" + std::string(95, '0'), "", "14.899000"},
};

// Test names say which case ran; no need to print its bytes.
void PrintTo(const EntryCase &c, std::ostream *out) {
    *out << c.name;
}

class EntryTest : public FaultTest, public ::testing::WithParamInterface<EntryCase> {};

} // namespace

TEST_P(EntryTest, ShowsItsPopupAndStoresAndSendsOnlyWhatIsValid) {
    const EntryCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startUp());
    qmg2sim::DeviceModel &device = attachDevice(1);
    device.scriptRS({"672"}); // the centre of the band of 14.9 mA: saved at once
    press(PANEL_CONNECT);
    ASSERT_EQ(messages(), kConnectedText);
    const size_t connectCommands = device.commands().size();
    const std::string settingsBefore = settings();

    typeSolutionCurrent(c.typed);
    press(PANEL_SOLUTION_CAL);

    const Commands sent(device.commands().begin() + static_cast<long>(connectCommands),
                        device.commands().end());
    EXPECT_EQ(controlStates(), kCalibrationEnded);
    if (c.popup.empty()) {
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(messages(), kSolutionDoneText);
        EXPECT_EQ(solutionLed(), VAL_GREEN);
        EXPECT_EQ(sent, (Commands{"GB", "SDP=2", "RS", "SV=2", "RS", "RS", "RS"}));
    } else {
        EXPECT_EQ(popups(), std::vector<std::string>{c.popup});
        EXPECT_EQ(messages(), AfterPopup("Solution Calibration...Please wait...",
                                         c.popup.substr(c.popup.find('|') + 1,
                                                        c.popup.find('\n') - c.popup.find('|') - 1)));
        EXPECT_EQ(solutionLed(), VAL_RED);
        EXPECT_TRUE(sent.empty());
    }
    if (c.stored) {
        EXPECT_NE(settings().find("Solution Current (mA): " + *c.stored + "\r\n"), std::string::npos);
    } else {
        EXPECT_EQ(settings(), settingsBefore);
    }
    // The entry keeps what the operator typed.
    EXPECT_EQ(solutionEntry(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryTest, ::testing::ValuesIn(entryCases), ParamName);
