// The calls of platform/ui.h that a toolkit takes or refuses, as one table:
// each case is a call on a panel with one control of each kind, whether it
// succeeds, and what the panel shows after it. The same table runs on Qt
// and in memory, so that the two toolkits cannot drift apart.
#include "UiCases.h"

#include "TestWorkDir.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace {

// These IDs must match the ctrlId numbers in kPanelXml. Menus and controls are numbered apart: 2
// is both the button and the menu, 3 both the LED and the menu item. The panel and its menu bar
// are both 1.
constexpr int kPanelId = 1;
constexpr int kMenuBarId = 1;
constexpr int kButton = 2;
constexpr int kLed = 3;
constexpr int kBox = 4;
constexpr int kEntry = 5;
constexpr int kText = 6;
constexpr int kTimer = 7;
constexpr int kChart = 8;
constexpr int kMenu = 2;
constexpr int kItem = 3;
// An ID that the panel file doesn't use.
constexpr int kNoControl = 99;

// The LED's colours as the file gives them. Red 18, green 52, blue 86 are 0x12, 0x34 and 0x56,
// hence 0x123456 for the off colour.
constexpr int kResourceOnColor = 0xFF0000;
constexpr int kResourceOffColor = 0x123456;

const char kPanelFile[] = "cases.uir";
// One control of each kind, so that a call can be tried on kinds that take it and kinds that
// refuse it. The timer starts disabled so that the case enabling it has something to change, and
// the box and the entry start empty.
const char kPanelXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QMainWindow" name="cases">
  <property name="ctrlId" stdset="0"><number>1</number></property>
  <widget class="QWidget" name="central">
   <layout class="QVBoxLayout" name="column">
    <item>
     <widget class="QPushButton" name="button">
      <property name="ctrlId" stdset="0"><number>2</number></property>
      <property name="callback" stdset="0"><string>Record</string></property>
      <property name="text"><string>Go</string></property>
     </widget>
    </item>
    <item>
     <widget class="QmLed" name="led">
      <property name="ctrlId" stdset="0"><number>3</number></property>
      <property name="onColor"><color><red>255</red><green>0</green><blue>0</blue></color></property>
      <property name="offColor"><color><red>18</red><green>52</green><blue>86</blue></color></property>
     </widget>
    </item>
    <item>
     <widget class="QPlainTextEdit" name="box">
      <property name="ctrlId" stdset="0"><number>4</number></property>
     </widget>
    </item>
    <item>
     <widget class="QLineEdit" name="entry">
      <property name="ctrlId" stdset="0"><number>5</number></property>
     </widget>
    </item>
    <item>
     <widget class="QLabel" name="text">
      <property name="ctrlId" stdset="0"><number>6</number></property>
      <property name="text"><string>shown</string></property>
     </widget>
    </item>
    <item>
     <widget class="QmTimer" name="timer">
      <property name="ctrlId" stdset="0"><number>7</number></property>
      <property name="enabled"><bool>false</bool></property>
     </widget>
    </item>
    <item>
     <widget class="QmChart" name="chart">
      <property name="ctrlId" stdset="0"><number>8</number></property>
     </widget>
    </item>
   </layout>
  </widget>
  <widget class="QMenuBar" name="bar">
   <property name="ctrlId" stdset="0"><number>1</number></property>
   <widget class="QMenu" name="menu">
    <property name="ctrlId" stdset="0"><number>2</number></property>
    <property name="title"><string>Menu</string></property>
    <addaction name="item"/>
   </widget>
   <addaction name="menu"/>
  </widget>
  <action name="item">
   <property name="ctrlId" stdset="0"><number>3</number></property>
   <property name="callback" stdset="0"><string>RecordMenu</string></property>
   <property name="text"><string>Item</string></property>
  </action>
 </widget>
</ui>
)";

// Exists so that the button's callback name can be bound; no case presses the button.
int Record(int, int, int, void *, int, int) {
    return 0;
}

// The same for the menu item, with the parameters of a menu callback.
void RecordMenu(int, int, void *, int) {}

// An entry fills the pointer for its type and leaves the other null. SetUp passes the number of
// entries by hand, so a new entry must be counted there too.
const UiCallbackEntry kCallbacks[] = {{"Record", Record, nullptr}, {"RecordMenu", nullptr, RecordMenu}};

// The handles of the loaded panel and its menu bar.
struct Ids {
    int panel;
    int bar;
};

// Reads at most 63 characters, which is plenty for these cases. A refused read gives a text that
// no case expects, so a comparison with it fails.
std::string TextOf(int panel, int control) {
    char buffer[64];
    return GetCtrlVal(panel, control, buffer, sizeof buffer) < 0 ? "<refused>" : buffer;
}

bool TextIs(int panel, int control, const char *text) {
    return TextOf(panel, control) == text;
}

// Used after refused colour changes and other refused calls on the LED: both colours must still be
// those of the file.
bool LedAsLoaded(const Ids &p) {
    return ShownOnColor(p.panel, kLed) == kResourceOnColor &&
           ShownOffColor(p.panel, kLed) == kResourceOffColor;
}

// A row of the table. The members are plain function pointers, so the lambdas can't capture
// anything and get the handles through Ids. A refused call may have an after check too, showing
// that it changed nothing. A call that makes a check of its own returns -100 when that check
// fails.
struct UiCase {
    const char *name;
    int (*call)(const Ids &p);
    bool succeeds;
    bool (*after)(const Ids &p); // what the panel shows then; nullptr: nothing to look at
};

// Makes GoogleTest print the case's name instead of the raw bytes of the struct.
void PrintTo(const UiCase &c, std::ostream *out) {
    *out << c.name;
}

// Must be refused as the value of a chart point, but may accompany a clear, which doesn't look at
// it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The text box holds "a\nb\nc" and the entry "" when each case begins.
const UiCase kCases[] = {
    // LED colours: 0xRRGGBB, nothing above or below.
    {"OnColourSet", [](const Ids &p) { return SetCtrlAttribute(p.panel, kLed, ATTR_ON_COLOR, 0x00FF00); },
     true, [](const Ids &p) { return ShownOnColor(p.panel, kLed) == 0x00FF00; }},
    {"OffColourWhite", [](const Ids &p) { return SetCtrlAttribute(p.panel, kLed, ATTR_OFF_COLOR, 0xFFFFFF); },
     true, [](const Ids &p) { return ShownOffColor(p.panel, kLed) == 0xFFFFFF; }},
    {"ColourAboveWhiteRefused",
     [](const Ids &p) { return SetCtrlAttribute(p.panel, kLed, ATTR_ON_COLOR, 0x1000000); }, false,
     LedAsLoaded},
    {"NegativeColourRefused",
     [](const Ids &p) { return SetCtrlAttribute(p.panel, kLed, ATTR_OFF_COLOR, -1); }, false, LedAsLoaded},
    {"OtherAttributeRefused", [](const Ids &p) { return SetCtrlAttribute(p.panel, kLed, 999, 0x00FF00); },
     false, LedAsLoaded},
    {"ColourOnATextBoxRefused",
     [](const Ids &p) { return SetCtrlAttribute(p.panel, kBox, ATTR_ON_COLOR, 0x00FF00); }, false, nullptr},

    // SetCtrlVal with a number: an LED is on for anything but 0; the
    // other kinds ignore it.
    {"LedOnForAnyNumber", [](const Ids &p) { return SetCtrlVal(p.panel, kLed, 7); }, true,
     [](const Ids &p) { return ShownLedValue(p.panel, kLed) == 1; }},
    {"LedOff", [](const Ids &p) { return SetCtrlVal(p.panel, kLed, 0); }, true,
     [](const Ids &p) { return ShownLedValue(p.panel, kLed) == 0; }},
    {"NumberIgnoredByAnEntry", [](const Ids &p) { return SetCtrlVal(p.panel, kEntry, 1); }, true,
     [](const Ids &p) { return TextIs(p.panel, kEntry, ""); }},
    {"NumberIgnoredByAButton", [](const Ids &p) { return SetCtrlVal(p.panel, kButton, 1); }, true, nullptr},

    // SetCtrlVal with text: appended, replaced, or refused by the kinds
    // that show none; line ends kept as LF.
    {"TextBoxAppends", [](const Ids &p) { return SetCtrlVal(p.panel, kBox, "\r\nd\re"); }, true,
     [](const Ids &p) { return TextIs(p.panel, kBox, "a\nb\nc\nd\ne"); }},
    {"EntryReplaces", [](const Ids &p) { return SetCtrlVal(p.panel, kEntry, "new"); }, true,
     [](const Ids &p) { return TextIs(p.panel, kEntry, "new"); }},
    {"TextReplaces", [](const Ids &p) { return SetCtrlVal(p.panel, kText, "x\r\ny"); }, true,
     [](const Ids &p) { return TextIs(p.panel, kText, "x\ny"); }},
    {"TextOnAButtonRefused", [](const Ids &p) { return SetCtrlVal(p.panel, kButton, "x"); }, false, nullptr},
    {"TextOnAnLedRefused", [](const Ids &p) { return SetCtrlVal(p.panel, kLed, "x"); }, false, LedAsLoaded},
    {"TextOnATimerRefused", [](const Ids &p) { return SetCtrlVal(p.panel, kTimer, "x"); }, false, nullptr},
    {"TextOnAChartRefused", [](const Ids &p) { return SetCtrlVal(p.panel, kChart, "x"); }, false, nullptr},
    {"NullTextRefused",
     [](const Ids &p) { return SetCtrlVal(p.panel, kEntry, static_cast<const char *>(nullptr)); }, false,
     [](const Ids &p) { return TextIs(p.panel, kEntry, ""); }},

    // GetCtrlVal: the kinds that hold text, a buffer of one byte at least,
    // never half a character.
    {"TextOfAButtonRefused",
     [](const Ids &p) {
         // Large enough for the button's "Go", so a refusal comes from the kind of control and not
         // from the size.
         char buffer[8];
         return GetCtrlVal(p.panel, kButton, buffer, sizeof buffer);
     },
     false, nullptr},
    {"EmptyBufferRefused",
     [](const Ids &p) {
         // The marker shows whether the call touched the buffer.
         char buffer[1] = {'x'};
         const int result = GetCtrlVal(p.panel, kText, buffer, 0);
         // If the marker is gone the case returns 0, which counts as success and so fails a case
         // that expects a refusal.
         return buffer[0] == 'x' ? result : 0;
     },
     false, nullptr},
    {"OneByteBufferGetsNothing",
     [](const Ids &p) {
         char buffer[1] = {'x'};
         const int result = GetCtrlVal(p.panel, kText, buffer, 1);
         // One byte has room for the terminator alone. The call must succeed and leave an empty
         // string, although the control shows "shown".
         return buffer[0] == '\0' ? result : -100;
     },
     true, nullptr},
    {"CutBetweenCharacters",
     [](const Ids &p) {
         // An "a" and then one character that takes two bytes in UTF-8, three bytes in all before
         // the terminator.
         SetCtrlVal(p.panel, kEntry, "a\xC3\xA9");
         // Room for two bytes and the terminator. The "a" and the first byte of the next character
         // would fit, but that would cut the character in half.
         char buffer[3];
         const int result = GetCtrlVal(p.panel, kEntry, buffer, sizeof buffer);
         // So just "a" may come back, still with a result that means success.
         return std::strcmp(buffer, "a") == 0 ? result : -100;
     },
     true, nullptr},

    // SetInputMode.
    {"Dimmed", [](const Ids &p) { return SetInputMode(p.panel, kButton, INPUT_DIMMED); }, true,
     [](const Ids &p) { return !ShownEnabled(p.panel, kButton); }},
    {"Enabled", [](const Ids &p) { return SetInputMode(p.panel, kTimer, INPUT_ENABLED); }, true,
     [](const Ids &p) { return ShownEnabled(p.panel, kTimer); }},
    {"OtherInputModeRefused", [](const Ids &p) { return SetInputMode(p.panel, kButton, 2); }, false,
     [](const Ids &p) { return ShownEnabled(p.panel, kButton); }},

    // DeleteTextBoxLines.
    {"DeleteToTheEnd", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, 1, -1); }, true,
     [](const Ids &p) { return TextIs(p.panel, kBox, "a"); }},
    {"DeleteNone", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, 2, 0); }, true,
     [](const Ids &p) { return TextIs(p.panel, kBox, "a\nb\nc"); }},
    {"DeleteMoreThanThere", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, 1, 9); }, true,
     [](const Ids &p) { return TextIs(p.panel, kBox, "a"); }},
    {"DeleteBeyondTheLastLineRefused", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, 3, 1); },
     false, [](const Ids &p) { return TextIs(p.panel, kBox, "a\nb\nc"); }},
    {"DeleteNegativeLineRefused", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, -1, 1); },
     false, nullptr},
    {"DeleteNegativeCountRefused", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kBox, 0, -2); },
     false, [](const Ids &p) { return TextIs(p.panel, kBox, "a\nb\nc"); }},
    {"DeleteInAnEntryRefused", [](const Ids &p) { return DeleteTextBoxLines(p.panel, kEntry, 0, -1); }, false,
     nullptr},

    // PlotChartItem.
    {"ChartPoint", [](const Ids &p) { return PlotChartItem(p.panel, kChart, CHART_POINT, 12.5, "DDP=20"); },
     true, [](const Ids &p) { return ShownChartPoints(p.panel, kChart) == 1; }},
    {"ChartClearIgnoresItsValue",
     [](const Ids &p) { return PlotChartItem(p.panel, kChart, CHART_CLEAR, kNaN, nullptr); }, true,
     [](const Ids &p) { return ShownChartPoints(p.panel, kChart) == 0; }},
    {"ChartPointNotANumberRefused",
     [](const Ids &p) { return PlotChartItem(p.panel, kChart, CHART_POINT, kNaN, nullptr); }, false,
     [](const Ids &p) { return ShownChartPoints(p.panel, kChart) == 0; }},
    {"ChartTargetInfiniteRefused",
     [](const Ids &p) { return PlotChartItem(p.panel, kChart, CHART_TARGET, INFINITY, nullptr); }, false,
     nullptr},
    {"UnknownChartItemRefused", [](const Ids &p) { return PlotChartItem(p.panel, kChart, 5, 1.0, nullptr); },
     false, nullptr},
    {"ChartItemOnAnEntryRefused",
     [](const Ids &p) { return PlotChartItem(p.panel, kEntry, CHART_CLEAR, 0.0, nullptr); }, false, nullptr},

    // Panel and menu bar attributes.
    {"CloseControl", [](const Ids &p) { return SetPanelAttribute(p.panel, ATTR_CLOSE_CTRL, kButton); }, true,
     nullptr},
    {"CloseControlThatIsNotThereRefused",
     [](const Ids &p) { return SetPanelAttribute(p.panel, ATTR_CLOSE_CTRL, kNoControl); }, false, nullptr},
    {"OtherPanelAttributeRefused", [](const Ids &p) { return SetPanelAttribute(p.panel, 999, kButton); },
     false, nullptr},
    {"MenuItemDimmed", [](const Ids &p) { return SetMenuBarAttribute(p.bar, kItem, ATTR_DIMMED, 1); }, true,
     [](const Ids &p) { return !ShownMenuItemEnabled(p.bar, kItem); }},
    {"MenuItemDimmedByTwoRefused",
     [](const Ids &p) { return SetMenuBarAttribute(p.bar, kItem, ATTR_DIMMED, 2); }, false,
     [](const Ids &p) { return ShownMenuItemEnabled(p.bar, kItem); }},
    {"OtherMenuAttributeRefused", [](const Ids &p) { return SetMenuBarAttribute(p.bar, kItem, 999, 1); },
     false, nullptr},
    {"MenuIsNoMenuItem", [](const Ids &p) { return SetMenuBarAttribute(p.bar, kMenu, ATTR_DIMMED, 1); },
     false, nullptr},
    {"SecondMenuBarRefused", [](const Ids &p) { return LoadMenuBar(p.panel, kPanelFile, kMenuBarId); }, false,
     nullptr},
    {"MenuBarOfAnotherFileRefused",
     [](const Ids &) {
         // The temporary stream is destroyed at the end of this statement, which closes the file
         // before LoadPanel reads it.
         std::ofstream("copy.uir") << kPanelXml;
         const int other = LoadPanel(0, "copy.uir", kPanelId);
         // The panel comes from the copy, the menu bar from the first file. If the copy doesn't
         // load, -100 keeps that from passing for the refusal expected here.
         return other > 0 ? LoadMenuBar(other, kPanelFile, kMenuBarId) : -100;
     },
     false, nullptr},

    // Unknown panels and controls, files and buffers.
    {"UnknownControlRefused", [](const Ids &p) { return SetCtrlVal(p.panel, kNoControl, 1); }, false,
     nullptr},
    {"UnknownPanelRefused", [](const Ids &p) { return SetCtrlVal(p.panel + 100, kLed, 1); }, false, nullptr},
    {"PanelIsNoControl", [](const Ids &p) { return SetInputMode(p.panel, kPanelId, INPUT_DIMMED); }, false,
     nullptr},
    {"DiscardedPanelRefused",
     [](const Ids &p) {
         // TearDown discards the same handle again and ignores the result, so this case needs no
         // clean-up of its own.
         DiscardPanel(p.panel);
         return SetCtrlVal(p.panel, kLed, 1);
     },
     false, nullptr},
    {"PanelWithoutFileNameRefused", [](const Ids &) { return LoadPanel(0, "", kPanelId); }, false, nullptr},
    {"PanelOfAnotherIdRefused", [](const Ids &) { return LoadPanel(0, kPanelFile, 9); }, false, nullptr},
    {"PanelOfAMissingParentRefused",
     [](const Ids &p) { return LoadPanel(p.panel + 100, kPanelFile, kPanelId); }, false, nullptr},
    {"PathBufferOfNoBytesRefused",
     [](const Ids &) {
         // The size passed is 0; the array has one byte because C++ has no arrays of none.
         char path[1];
         return DirSelectPopup("", "Choose", path, 0);
     },
     false, nullptr},
};

// Gives each case a freshly loaded panel and menu bar, so that the cases don't depend on their
// order or on what another one changed.
class UiCaseTest : public ::testing::TestWithParam<UiCase> {
  protected:
    void SetUp() override {
        // Comes first, so that nothing left by another test in the same process affects the
        // handles or callbacks.
        ResetToolkit();
        // Has to be set before the panel and the menu bar are loaded, since loading looks up the
        // callback names in this table.
        SetUiCallbackTable(kCallbacks, 2);
        dir = std::make_unique<TestWorkDir>();
        dir->write(kPanelFile, kPanelXml);
        ids.panel = LoadPanel(0, kPanelFile, kPanelId);
        // A fatal failure in SetUp skips the test body, so no case runs on a panel that isn't
        // there. TearDown still runs.
        ASSERT_GT(ids.panel, 0);
        ids.bar = LoadMenuBar(ids.panel, kPanelFile, kMenuBarId);
        ASSERT_GT(ids.bar, 0);
        // The box was loaded empty and a text box appends, so this leaves exactly the three lines
        // the deletion cases count on.
        ASSERT_EQ(SetCtrlVal(ids.panel, kBox, "a\nb\nc"), 0);
    }
    void TearDown() override {
        // The panel goes before the toolkit is reset, and the directory with the panel file goes
        // last.
        DiscardPanel(ids.panel);
        ResetToolkit();
        dir.reset();
    }

    std::unique_ptr<TestWorkDir> dir;
    // Zeroed, so TearDown passes 0 and not a random handle if the load was never reached.
    Ids ids{};
};

TEST_P(UiCaseTest, TakesOrRefusesTheCallAsTheHeaderSays) {
    const UiCase &c = GetParam();
    const int result = c.call(ids);
    // -100 is negative and would satisfy the check for a refusal, so it has to be ruled out on its
    // own.
    EXPECT_NE(result, -100) << "the case's own check failed";
    if (c.succeeds) {
        // Success is any result from 0 up, as some calls return a handle or a count.
        EXPECT_GE(result, 0);
    } else {
        EXPECT_LT(result, 0);
    }
    // Looks at the panel after refused calls as well, where it must be as before.
    if (c.after != nullptr) {
        EXPECT_TRUE(c.after(ids)) << "the panel does not show what the call should leave";
    }
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Calls, UiCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
