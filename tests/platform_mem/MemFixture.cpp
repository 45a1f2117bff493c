/*
 * Supplies the shared ground for tests of the in-memory platform: a clean start, a panel to load
 * and a record of the callbacks made. The panel's XML names its callbacks as text, and the table
 * registered in SetUp ties those names to two functions that append to one list in this file.
 * Tests read that list through Calls(), stamped with virtual time. SetUp has to run before a panel
 * is loaded, because it registers the table and creates the directory that the panel file is
 * written to.
 */
#include "MemFixture.h"

#include "MemPlatform.h"
#include "platform/ui.h"

namespace {

// Shared by all tests of the program and emptied in SetUp, so entries never carry over from one
// test to the next.
std::vector<Call> calls;

// Stores the virtual time of the call, not real time, so tests can compare exact values such as
// 250 or 500. The callback data and the two event values are not kept.
int Record(int panel, int control, int event, void *, int, int) {
    calls.push_back({mem::NowMs(), panel, control, event, 0});
    return 0;
}

// Fits a menu call into the same record: the bar takes the panel's place, the item the control's,
// and the event is 0. The panel goes into the last field, which Record leaves at 0.
void RecordMenu(int menuBar, int menuItem, void *, int panel) {
    calls.push_back({mem::NowMs(), menuBar, menuItem, 0, panel});
}

// The names must match the callback texts in the panel's XML. Each entry fills one of the two
// function pointers, for controls or for menus, and leaves the other null.
const UiCallbackEntry kCallbacks[] = {
    {"Record", Record, nullptr},
    {"RecordMenu", nullptr, RecordMenu},
};

} // namespace

// Hands out the list itself, not a copy, so a reference kept by a test sees later calls too.
std::vector<Call> &Calls() {
    return calls;
}

void MemTest::SetUp() {
    mem::Reset();
    calls.clear();
    // The 2 is the number of table entries and has to change together with the table.
    SetUiCallbackTable(kCallbacks, 2);
    dir = std::make_unique<TestWorkDir>();
}

void MemTest::TearDown() {
    dir.reset();
}

void MemTest::writeTestPanel() {
    dir->write("test.ui", TestPanelXml());
}

int MemTest::loadTestPanel() {
    writeTestPanel();
    int panel = LoadPanel(0, "test.ui", kPanelId);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. The test is marked
    // as failed but goes on with the bad panel number.
    EXPECT_GT(panel, 0);
    return panel;
}

// The IDs, callback names and intervals here are repeated as constants and notes in the header, so
// both must change together. Some values exercise the parser: "a&amp;b" stands for a&b, the label
// joins a CDATA part and a character reference into "<b>A", and the colour 18, 52, 86 is 0x123456.
std::string TestPanelXml() {
    // The text starts directly after the opening parenthesis because an XML declaration is only
    // allowed at the very beginning. Line breaks inside the literal are content as well: the one
    // in the text box separates its two lines.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a panel with one control of each kind -->
<ui version="4.0">
 <class>Test</class>
 <widget class="QMainWindow" name="Test">
  <property name="ctrlId" stdset="0"><number>1</number></property>
  <property name="windowTitle"><string>Test panel</string></property>
  <widget class="QWidget" name="central">
   <layout class="QVBoxLayout" name="column">
    <item>
     <widget class="QPushButton" name="go">
      <property name="text"><string>Go</string></property>
      <property name="ctrlId" stdset="0"><number>2</number></property>
      <property name="callback" stdset="0"><string>Record</string></property>
     </widget>
    </item>
   </layout>
   <widget class="QPushButton" name="dimmed">
    <property name="enabled"><bool>false</bool></property>
    <property name="ctrlId" stdset="0"><number>3</number></property>
    <property name="callback" stdset="0"><string>Record</string></property>
   </widget>
   <widget class="QPushButton" name="plain">
    <property name="ctrlId" stdset="0"><number>4</number></property>
   </widget>
   <widget class="QmLed" name="led">
    <property name="ctrlId" stdset="0"><number>5</number></property>
    <property name="value" stdset="0"><number>1</number></property>
    <property name="onColor" stdset="0"><color><red>255</red><green>0</green><blue>0</blue></color></property>
    <property name="offColor" stdset="0"><color><red>18</red><green>52</green><blue>86</blue></color></property>
   </widget>
   <widget class="QPlainTextEdit" name="box">
    <property name="ctrlId" stdset="0"><number>6</number></property>
    <property name="plainText"><string>first
second</string></property>
   </widget>
   <widget class="QLineEdit" name="entry">
    <property name="ctrlId" stdset="0"><number>7</number></property>
    <property name="text"><string notr="true">a&amp;b</string></property>
   </widget>
   <widget class="QLabel" name="label">
    <property name="ctrlId" stdset="0"><number>8</number></property>
    <property name="text"><string><![CDATA[<b>]]>&#x41;</string></property>
   </widget>
   <widget class="QmTimer" name="timer">
    <property name="ctrlId" stdset="0"><number>9</number></property>
    <property name="callback" stdset="0"><string>Record</string></property>
    <property name="interval" stdset="0"><number>250</number></property>
   </widget>
   <widget class="QmTimer" name="idleTimer">
    <property name="ctrlId" stdset="0"><number>10</number></property>
    <property name="callback" stdset="0"><string>Record</string></property>
    <property name="interval" stdset="0"><number>100</number></property>
    <property name="enabled"><bool>false</bool></property>
   </widget>
  </widget>
  <widget class="QMenuBar" name="menubar">
   <property name="ctrlId" stdset="0"><number>1</number></property>
   <widget class="QMenu" name="menuHelp">
    <property name="ctrlId" stdset="0"><number>2</number></property>
    <property name="title"><string>Help</string></property>
    <addaction name="actionItem"/>
   </widget>
   <addaction name="menuHelp"/>
  </widget>
  <action name="actionItem">
   <property name="text"><string>Item</string></property>
   <property name="ctrlId" stdset="0"><number>3</number></property>
   <property name="callback" stdset="0"><string>RecordMenu</string></property>
  </action>
 </widget>
 <customwidgets>
  <customwidget><class>QmLed</class><extends>QWidget</extends><header>QmLed.h</header></customwidget>
  <customwidget><class>QmTimer</class><extends>QWidget</extends><header>QmTimer.h</header></customwidget>
 </customwidgets>
 <resources/>
 <connections/>
</ui>
)";
}
