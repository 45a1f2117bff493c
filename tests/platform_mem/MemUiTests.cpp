// Panels, controls, menu bars and popups of the in-memory platform.
#include "MemFixture.h"

#include "MemPlatform.h"
#include "platform/ui.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using UiTest = MemTest;

// Calls() also holds the ticks of the panel's timer, which would upset the exact lists the tests
// compare as soon as the clock runs.
std::vector<Call> Commits() {
    std::vector<Call> out;
    for (const Call &c : Calls())
        if (c.event == EVENT_COMMIT)
            out.push_back(c);
    return out;
}

TEST_F(UiTest, LoadPanelTakesControlsAndTheirStateFromTheFile) {
    int panel = loadTestPanel();
    EXPECT_EQ(mem::PanelCount(), 1);
    EXPECT_FALSE(mem::PanelDisplayed(panel));
    DisplayPanel(panel);
    EXPECT_TRUE(mem::PanelDisplayed(panel));
    EXPECT_EQ(mem::FindPanel("test.ui", kPanelId), panel);

    EXPECT_EQ(mem::TextOf(panel, kGo), "Go"); // the button, not the menu of the same ID
    EXPECT_EQ(mem::TextOf(panel, kBox), "first\nsecond");
    EXPECT_EQ(mem::TextOf(panel, kEntry), "a&b");
    EXPECT_EQ(mem::TextOf(panel, kLabel), "<b>A");
    EXPECT_TRUE(mem::Enabled(panel, kGo));
    EXPECT_FALSE(mem::Enabled(panel, kDimmed));
    EXPECT_EQ(mem::LedValue(panel, kLed), 1);
    // Colours are 0xRRGGBB, so this is pure red.
    EXPECT_EQ(mem::OnColor(panel, kLed), 0xFF0000);
    EXPECT_EQ(mem::OffColor(panel, kLed), 0x123456);
    EXPECT_FALSE(mem::ControlExists(panel, 99));
    EXPECT_FALSE(mem::ControlExists(panel, kPanelId)); // the panel is no control
}

// One way to spoil the panel file, with the exact code LoadPanel must return for it.
struct BadFile {
    const char *name;
    std::string xml; // "" : no file at all
    int resourceId;
    int result;
};

// Changes the first match only. If the text isn't there, the expectation fails, so a case can't
// quietly run on the unspoilt file after the test panel has changed.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(UiTest, LoadPanelFailsForBadFilesAndLoadsNothing) {
    const std::string good = TestPanelXml();
    // The whole element, so that the search doesn't stop at RecordMenu, which begins with the same
    // letters.
    const std::string record = "<string>Record</string>";
    // The codes tell the causes apart: -1 for a file that is missing or not XML, -2 for a resource
    // ID not in it, -3 for a callback that is unknown or of the wrong type, -4 for a repeated
    // control ID.
    const BadFile cases[] = {
        {"missing file", "", kPanelId, -1},
        {"not XML", "<ui><widget></ui>", kPanelId, -1},
        {"other resource ID", good, 2, -2},
        {"unknown callback", Replace(good, record, "<string>NoSuchCallback</string>"), kPanelId, -3},
        {"menu callback on a button", Replace(good, record, "<string>RecordMenu</string>"), kPanelId, -3},
        {"two controls with one ID", Replace(good, "<number>4</number>", "<number>5</number>"), kPanelId, -4},
    };
    for (const BadFile &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so that a case with empty xml really meets a missing
        // file in any order of the table.
        std::remove(dir->file("bad.ui").c_str());
        if (!c.xml.empty())
            dir->write("bad.ui", c.xml);
        EXPECT_EQ(LoadPanel(0, "bad.ui", c.resourceId), c.result);
        // A load that fails late, as with a repeated ID, must not leave a half-built panel behind.
        EXPECT_EQ(mem::PanelCount(), 0);
    }
    EXPECT_LT(LoadPanel(77, "test.ui", kPanelId), 0); // no such parent
}

TEST_F(UiTest, ScheduledPressesRunOnlyEnabledButtonsWithCallbacks) {
    int panel = loadTestPanel();
    // A timer has a callback too, but no click runs it (on Qt neither).
    for (int control : {kGo, kDimmed, kNoCallback, kTimer, 99})
        mem::At(12300, [=] { mem::Press(panel, control); });
    mem::At(12300, [=] { mem::Press(panel + 1, kGo); }); // no such panel
    // None of the presses has happened before this run. The actions copied their panel and
    // control, since the loop variable is gone by now. All of them fall due at 12300, and the
    // enabled button with a callback is the one that answers.
    mem::RunUntil(13000);
    EXPECT_EQ(Commits(), (std::vector<Call>{{12300, panel, kGo, EVENT_COMMIT, 0}}));

    // The two buttons swap states, so the press that worked before must now be ignored and the
    // other one must work.
    SetInputMode(panel, kDimmed, INPUT_ENABLED);
    SetInputMode(panel, kGo, INPUT_DIMMED);
    mem::Press(panel, kGo);
    mem::Press(panel, kDimmed);
    EXPECT_EQ(Commits().back().control, kDimmed);
    EXPECT_EQ(Commits().size(), 2u);
}

TEST_F(UiTest, CloseBoxRunsTheCloseControlWhileItIsEnabled) {
    int panel = loadTestPanel();
    mem::PressClose(panel);
    // No close control has been named yet, so the close box has nothing to run.
    EXPECT_TRUE(Commits().empty());
    // A refused control must not be stored; the next lines set a valid one and read it back.
    EXPECT_LT(SetPanelAttribute(panel, ATTR_CLOSE_CTRL, 99), 0);
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_CLOSE_CTRL, kGo), 0);
    EXPECT_EQ(mem::CloseCtrlOf(panel), kGo);
    mem::PressClose(panel);
    // A dimmed close control is not run, so of the three presses on the close box only the middle
    // one is recorded.
    SetInputMode(panel, kGo, INPUT_DIMMED);
    mem::PressClose(panel);
    EXPECT_EQ(Commits(), (std::vector<Call>{{0, panel, kGo, EVENT_COMMIT, 0}}));
    EXPECT_TRUE(mem::PanelExists(panel)); // the close box never closes the window
}

TEST_F(UiTest, ControlValuesFollowTheirKinds) {
    int panel = loadTestPanel();
    SetCtrlVal(panel, kBox, "\nthird");
    EXPECT_EQ(mem::TextOf(panel, kBox), "first\nsecond\nthird"); // text box appends
    SetCtrlVal(panel, kEntry, "hello");
    SetCtrlVal(panel, kLabel, "label");
    EXPECT_EQ(mem::TextOf(panel, kEntry), "hello"); // entry and text replace
    EXPECT_EQ(mem::TextOf(panel, kLabel), "label");

    char buffer[8];
    // The filler makes a write beyond the given size visible.
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 leaves room for three characters and the terminator: "hello" becomes "hel", and
    // buffer[4] keeps its filler.
    EXPECT_EQ(GetCtrlVal(panel, kEntry, buffer, 4), 0);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(buffer[4], 'x');
    // With no room even for the terminator the call fails and leaves the "hel" of the call before
    // in place.
    EXPECT_LT(GetCtrlVal(panel, kEntry, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'h');
    mem::SetEntryText(panel, kEntry, "14.9");
    EXPECT_EQ(GetCtrlVal(panel, kEntry, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "14.9");

    SetCtrlAttribute(panel, kLed, ATTR_OFF_COLOR, VAL_RED);
    SetCtrlAttribute(panel, kLed, ATTR_ON_COLOR, VAL_GREEN);
    SetCtrlVal(panel, kLed, 0);
    // The value picks which of the two colours is shown: 0 the off colour, here red, and 1 the on
    // colour, here green.
    EXPECT_EQ(mem::ShownColor(panel, kLed), VAL_RED);
    SetCtrlVal(panel, kLed, 1);
    EXPECT_EQ(mem::ShownColor(panel, kLed), VAL_GREEN);
    EXPECT_LT(SetCtrlAttribute(panel, kBox, ATTR_ON_COLOR, VAL_RED), 0);
}

TEST_F(UiTest, DeleteTextBoxLinesRemovesTheLinesAsked) {
    struct Case {
        int first, count;
        const char *result; // nullptr: the call fails, text unchanged
    };
    // Lines count from 0 and a count of -1 means to the end. From "a\nb\nc", first 2 with count -1
    // leaves "a\nb" with no line end after b. First 1 with count 5 takes the two lines there are
    // and leaves "a". First 3 is past the last line, 2, and fails.
    const Case cases[] = {{0, -1, ""}, {1, 1, "a\nc"},    {0, 2, "c"},     {2, -1, "a\nb"},
                          {1, 5, "a"}, {0, 0, "a\nb\nc"}, {3, 1, nullptr}, {-1, 1, nullptr}};
    int panel = loadTestPanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.count));
        // Setting a text box appends, so without this each case would start with the remains of
        // the one before.
        DeleteTextBoxLines(panel, kBox, 0, -1);
        SetCtrlVal(panel, kBox, "a\nb\nc");
        int result = DeleteTextBoxLines(panel, kBox, c.first, c.count);
        // The call must fail exactly where the table has no result.
        EXPECT_EQ(result < 0, c.result == nullptr);
        EXPECT_EQ(mem::TextOf(panel, kBox), c.result != nullptr ? c.result : "a\nb\nc");
    }
    EXPECT_LT(DeleteTextBoxLines(panel, kEntry, 0, -1), 0); // not a text box
}

TEST_F(UiTest, UnknownHandlesAndControlsFailWithoutHarm) {
    int panel = loadTestPanel();
    char buffer[4] = "abc";
    // 0 stands for "no parent" in LoadPanel but is not a panel that can be addressed.
    for (int p : {0, panel + 100})
        EXPECT_LT(SetCtrlVal(p, kLed, 1), 0);
    EXPECT_LT(SetCtrlVal(panel, 99, "x"), 0);
    EXPECT_LT(GetCtrlVal(panel, 99, buffer, 4), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_LT(SetInputMode(panel, 99, INPUT_DIMMED), 0);
    EXPECT_LT(DisplayPanel(panel + 100), 0);
    EXPECT_EQ(DiscardPanel(panel), 0);
    // The handle is dead after the first discard, so a second one fails, and the reads and writes
    // below find nothing.
    EXPECT_LT(DiscardPanel(panel), 0);
    EXPECT_LT(SetCtrlVal(panel, kEntry, "x"), 0);
    EXPECT_EQ(mem::TextOf(panel, kEntry), "");
}

TEST_F(UiTest, MenuBarBindsItsItemsAndGoesWithItsPanel) {
    int panel = loadTestPanel();
    int bar = LoadMenuBar(panel, "test.ui", kMenuBarId);
    ASSERT_GT(bar, 0);
    EXPECT_NE(bar, panel);
    EXPECT_EQ(mem::MenuBarOf(panel), bar);
    mem::PressMenu(bar, kMenuItem);
    mem::PressMenu(bar, 2); // the submenu: no callback
    // A menu call carries the bar's handle second and its panel last, and no event, hence the 0.
    EXPECT_EQ(Calls(), (std::vector<Call>{{0, bar, kMenuItem, 0, panel}}));

    EXPECT_LT(LoadMenuBar(panel, "test.ui", kMenuBarId), 0); // one menu bar a panel
    EXPECT_LT(LoadMenuBar(panel + 100, "test.ui", kMenuBarId), 0);
    // A menu bar comes from its own panel's file, under its own ID.
    dir->write("other.ui", TestPanelXml());
    const int other = LoadPanel(0, "other.ui", kPanelId);
    EXPECT_LT(LoadMenuBar(other, "test.ui", kMenuBarId), 0);
    EXPECT_LT(LoadMenuBar(other, "other.ui", 9), 0);
    dir->write("badmenu.ui",
               Replace(TestPanelXml(), "<string>RecordMenu</string>", "<string>Record</string>"));
    const int badMenu = LoadPanel(0, "badmenu.ui", kPanelId);
    // The panel itself loads with the wrong menu callback, because menu callbacks are bound by
    // LoadMenuBar and not by LoadPanel.
    ASSERT_GT(badMenu, 0);
    EXPECT_EQ(LoadMenuBar(badMenu, "badmenu.ui", kMenuBarId), -3);
    EXPECT_EQ(mem::MenuBarOf(badMenu), 0); // a failed load binds nothing
    EXPECT_EQ(mem::MenuBarOf(panel), bar);

    DiscardPanel(panel);
    // The bar's handle went with its panel, so this press must add nothing to the one call
    // recorded above.
    mem::PressMenu(bar, kMenuItem);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(UiTest, PopupsAreRecordedAndEventsRunUnderThemWhileTheOperatorReads) {
    int panel = loadTestPanel();
    EXPECT_EQ(MessagePopup("Title", "closed at once"), 0);
    // Without a handler a popup takes no virtual time.
    EXPECT_EQ(mem::NowMs(), 0);

    // The handler plays the operator: the popup stays open for as long as the handler runs the
    // clock.
    mem::SetPopupHandler([&](const mem::PopupRecord &shown) {
        EXPECT_EQ(shown.message, "read for 600 ms");
        mem::RunFor(600);
    });
    mem::RunUntil(100);
    EXPECT_EQ(MessagePopup("Limit", "read for 600 ms"), 0);
    // Opened at 100 and read for 600 ms. The timer's ticks at 250 and 500 fall inside that span,
    // while the next one, at 750, is still to come.
    EXPECT_EQ(mem::NowMs(), 700);
    size_t ticks = 0;
    for (const Call &c : Calls())
        ticks += c.panelOrBar == panel && c.control == kTimer ? 1 : 0;
    EXPECT_EQ(ticks, 2u); // at 250 and 500, under the popup

    const std::vector<mem::PopupRecord> &popups = mem::Popups();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].atMs, 0);
    EXPECT_EQ(popups[0].title, "Title");
    // A popup is stamped with the time it opened, not the 700 at which it closed.
    EXPECT_EQ(popups[1].atMs, 100);
    EXPECT_EQ(popups[1].title, "Limit");
}

} // namespace
