// Start-up, the one-second timer, QUIT and the close box.
#include "ConsoleFixture.h"

#include "MemPlatform.h"
#include "calibration/QMGen2Calibration.h"
#include "console/QMGen2Main.h"
#include "platform/files.h"

#include "programstate/QMGen2Texts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

// The format must take exactly one string. snprintf cuts the result at 4095 characters plus the
// terminator, so a longer path would give a shortened expectation.
std::string Formatted(const char *format, const std::string &path) {
    char text[4096];
    std::snprintf(text, sizeof text, format, path.c_str());
    return text;
}

// Null means "not set". _putenv_s removes a variable when given an empty value, so on Windows null
// and "" have the same effect; elsewhere "" leaves HOME set but empty.
void SetHome(const char *value) {
#ifdef _WIN32
    _putenv_s("HOME", value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv("HOME", value, 1);
    else
        unsetenv("HOME");
#endif
}

// HOME for one test, put back when it ends.
class HomeFor {
  public:
    // The old value is copied before SetHome runs, because the pointer from getenv may no longer
    // be valid once the environment changes.
    explicit HomeFor(const std::string &home) {
        if (const char *old = std::getenv("HOME"))
            saved_ = old;
        SetHome(home.c_str());
    }
    ~HomeFor() { SetHome(saved_ ? saved_->c_str() : nullptr); }

  private:
    // Empty when HOME was not set at all, so the destructor unsets it again instead of leaving an
    // empty value.
    std::optional<std::string> saved_;
};

} // namespace

TEST_F(ConsoleTest, StartUpPutsEveryControlInItsStartUpState) {
    // Stale values are planted before the start, so the checks at the end prove that start-up
    // itself clears the version text and sets the selection back to 2.
    QMGen2_FirmwareVersionStr[0] = 'x';
    QMGen2_SelectedSDP = 1;
    // HOME becomes the parent of the current folder, so the title must shorten the path: with
    // /a/b/station as the folder and /a/b as HOME it begins with "~/station". HOME has to be in
    // place before startUp, and the object keeps it until the test ends.
    const std::filesystem::path station = std::filesystem::current_path();
    HomeFor home(station.parent_path().string());
    startUp();

    EXPECT_EQ(controlStates(), kStartUpState);
    const int panel = QMGen2_PanelHandle;
    EXPECT_TRUE(mem::PanelDisplayed(panel));
    EXPECT_TRUE(mem::MenuBarShown(panel));
    EXPECT_EQ(mem::CloseCtrlOf(panel), PANEL_QUIT);
    // The station's folder names the window.
    EXPECT_EQ(mem::PanelTitle(panel), "~" + std::string(1, PathSeparator()) + station.filename().string() +
                                          " \xE2\x80\x94 Quillmere Gen2 Calibration");
    EXPECT_EQ(mem::OffColor(panel, PANEL_CONNECTED_LED), VAL_RED);
    EXPECT_EQ(mem::OnColor(panel, PANEL_CONNECTED_LED), VAL_GREEN);
    EXPECT_EQ(mem::OnColor(panel, PANEL_BLANK_CAL_LED), VAL_WHITE);
    EXPECT_EQ(mem::OnColor(panel, PANEL_SOLUTION_CAL_LED), VAL_WHITE);
    EXPECT_EQ(messages(), "");
    // The settings file is created with its defaults; the entry shows the default current.
    EXPECT_TRUE(std::filesystem::exists(dir->file(kSettingsFile)));
    EXPECT_EQ(mem::TextOf(panel, PANEL_SOLUTION_CURRENT), "14.90");
    EXPECT_STREQ(QMGen2_FirmwareVersionStr, "");
    EXPECT_EQ(QMGen2_SelectedSDP, 2);
    EXPECT_EQ(mem::OpenPortCount(), 0);
}

struct FailedStart {
    const char *name;
    // Runs before the program and sets up the one condition that stops the start.
    std::function<void(TestWorkDir &)> arrange;
    int exitCode;
    // The popup that says why, where a display shows it ("" for none).
    std::function<std::string(const TestWorkDir &)> why;
};

class StartUpFailureTest : public ConsoleTest, public ::testing::WithParamInterface<FailedStart> {};

// The missing settings file shows that the start ended before the step that creates it with
// defaults.
TEST_P(StartUpFailureTest, EndsWithItsExitCodeAndLoadsNothing) {
    GetParam().arrange(*dir);
    EXPECT_EQ(runProgram(), GetParam().exitCode);
    EXPECT_EQ(mem::PanelCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir->file(kSettingsFile)));
    EXPECT_TRUE(mem::Popups().empty()) << "no display a person sees, so nothing to show";
}

// Repeats the same cases with a visible display: the exit code must not change, and at most one
// popup appears.
TEST_P(StartUpFailureTest, WithADisplayAPopupSaysWhyAndTheExitCodeStays) {
    GetParam().arrange(*dir);
    mem::SetDisplayVisible(true);
    EXPECT_EQ(runProgram(), GetParam().exitCode);
    EXPECT_EQ(mem::PanelCount(), 0);
    const std::string why = GetParam().why(*dir);
    if (why.empty()) {
        EXPECT_TRUE(mem::Popups().empty());
        return;
    }
    // ASSERT ends the test here on a wrong count, so the [0] below cannot index an empty list.
    ASSERT_EQ(mem::Popups().size(), 1u);
    EXPECT_EQ(mem::Popups()[0].title, QMGEN2_TEXT_START_TITLE);
    EXPECT_EQ(mem::Popups()[0].message, why);
}

std::string NoPopup(const TestWorkDir &) {
    return "";
}

// Both tests above run with each of the four cases. A second instance ends with 0, as a normal
// outcome; the other three end with -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailureTest,
    ::testing::Values(
        // Asked to raise its window, the running instance answers for itself.
        FailedStart{"SecondInstance", [](TestWorkDir &) { mem::SetOtherInstanceRuns(true); }, 0, NoPopup},
        // Without a toolkit there is nothing to show a popup with.
        FailedStart{"RuntimeFails", [](TestWorkDir &) { mem::SetInitFails(true); }, -1, NoPopup},
        FailedStart{"GuardRefused", [](TestWorkDir &) { mem::SetDuplicateCheckFails(true); }, -1,
                    [](const TestWorkDir &) {
                        return Formatted(QMGEN2_TEXT_START_LOCK_FAILED, ""); // the memory lock has no path
                    }},
        FailedStart{"MainResourceMissing",
                    [](TestWorkDir &d) { std::filesystem::remove(d.file("QuillmereGen2.uir")); }, -1,
                    [](const TestWorkDir &d) {
                        return Formatted(QMGEN2_TEXT_START_NO_PANEL,
                                         d.path() + PathSeparator() + "QuillmereGen2.uir");
                    }}),
    ParamName);

TEST_F(ConsoleTest, SecondInstanceAsksTheRunningOneToComeToTheFront) {
    mem::SetOtherInstanceRuns(true);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(mem::ActivationRequests(), 1);
}

// The one-second timer ticks at 1000, 2000, 3000 and 4000 ms. Sampling at 500, 1500, 2500 and 3500
// falls between ticks, so each sample sees a settled colour: green, then white, green, white. QUIT
// at 4500 leaves the count at 4.
TEST_F(ConsoleTest, TimerCountsSecondsAndBlinksOnlyTheIndicatorsThatBlink) {
    std::vector<int> blankColours;
    int solutionColourSeen = 0;
    // Scheduled rather than called directly, because the panel exists only once runProgram has
    // started.
    mem::At(0, [] {
        // A calibration starts blinking: on-colour green first, then the flag.
        QMGen2_SetIndicator(QMGEN2_INDICATOR_BLANK, 1, VAL_GREEN);
        // Sets just the colour, without the blink flag, so this indicator must still be red after
        // four ticks.
        SetCtrlAttribute(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED, ATTR_ON_COLOR, VAL_RED);
    });
    for (long long t = 500; t < 4000; t += 1000)
        mem::At(t, [&] { blankColours.push_back(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED)); });
    mem::At(4500, [&] {
        solutionColourSeen = mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED);
        mem::Press(QMGen2_PanelHandle, PANEL_QUIT);
    });

    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(blankColours, (std::vector<int>{VAL_GREEN, VAL_WHITE, VAL_GREEN, VAL_WHITE}));
    EXPECT_EQ(solutionColourSeen, VAL_RED);
    EXPECT_EQ(systemSecondCount, 4u);
    EXPECT_EQ(QMGen2_QuitRequest, 1);
    EXPECT_EQ(mem::PanelCount(), 0);
}

TEST_F(ConsoleTest, CloseBoxActsLikeQuitAndLikeQuitDoesNothingWhileQuitIsDimmed) {
    bool stillRunning = false;
    mem::At(1000, [] {
        SetInputMode(QMGen2_PanelHandle, PANEL_QUIT, INPUT_DIMMED); // as during a calibration
        mem::PressClose(QMGen2_PanelHandle);
    });
    // The state is read before QUIT is enabled again, so it shows what the first close at 1000 ms
    // did: the panel is still there and no quit was requested.
    mem::At(2000, [&] {
        stillRunning = mem::PanelExists(QMGen2_PanelHandle) && QMGen2_QuitRequest == 0;
        SetInputMode(QMGen2_PanelHandle, PANEL_QUIT, INPUT_ENABLED);
        mem::PressClose(QMGen2_PanelHandle);
    });

    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(stillRunning);
    // The clock stopped at the second close, so that one ended the program and the first did not.
    EXPECT_EQ(mem::NowMs(), 2000);
    EXPECT_EQ(mem::PanelCount(), 0);
}

// A settings file that cannot be read does not stop the start: the program
// runs (exit code 0 after QUIT), and where a display shows it a popup says
// which file and why; without a display nothing is shown.
class UnreadableSettingsTest : public ConsoleTest, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the display is visible.
TEST_P(UnreadableSettingsTest, IsToldWhereADisplayShowsItAndTheProgramRuns) {
    std::filesystem::create_directory(dir->file(kSettingsFile)); // a folder at its name
    mem::SetDisplayVisible(GetParam());
    // The start is expected to succeed, so a scheduled QUIT has to end the main loop, or
    // runProgram would not return.
    mem::At(1000, [] { mem::Press(QMGen2_PanelHandle, PANEL_QUIT); });
    EXPECT_EQ(runProgram(), 0);
    if (!GetParam()) {
        EXPECT_TRUE(mem::Popups().empty());
        return;
    }
    // The popup's single string carries both the full path and the reason, joined here before it
    // goes into the format.
    const std::string settings = dir->path() + PathSeparator() + kSettingsFile;
    ASSERT_EQ(mem::Popups().size(), 1u);
    EXPECT_EQ(mem::Popups()[0].title, QMGEN2_TEXT_START_TITLE);
    EXPECT_EQ(mem::Popups()[0].message,
              Formatted(QMGEN2_TEXT_START_SETTINGS_UNREADABLE, settings + " is not a regular file."));
}

INSTANTIATE_TEST_SUITE_P(Display, UnreadableSettingsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             // Names the two cases by display state instead of by index.
                             return p.param ? "Visible" : "None";
                         });
