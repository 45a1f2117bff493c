// The panel resource reader on a small resource of its own: the tree it
// builds, and every fault failing the whole load with a warning that names
// it.
#include "PanelFixture.h"

#include "platform/qt/PanelReader.h"
#include "platform/qt/QmLed.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QXmlStreamReader>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds resource files from the work directory to PanelReader_Load and inspects the widgets that
// come back. One test checks the tree built from the sample, the next plants one fault at a time
// in it and expects no widget and a single warning, and the last walks the focus chain of the
// program's panels and the sample. Warnings reach the tests through a Qt message handler that
// fills one shared list, so the list must be cleared before each load whose warnings are counted.
const char sampleFile[] = "sample.uir";

// A main window with what the program's panels use, each once.
const char sample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Sample</class>
 <widget class="QMainWindow" name="sample">
  <property name="ctrlId" stdset="0"><number>1</number></property>
  <property name="geometry"><rect><x>40</x><y>30</y><width>400</width><height>300</height></rect></property>
  <property name="windowTitle"><string notr="true">Sample</string></property>
  <widget class="QWidget" name="central">
   <layout class="QVBoxLayout" name="column" stretch="0,1">
    <property name="spacing"><number>7</number></property>
    <property name="leftMargin"><number>5</number></property>
    <item>
     <layout class="QFormLayout" name="form">
      <item row="0" column="0">
       <widget class="QLabel" name="nameLabel">
        <property name="text"><string comment="field">&amp;Name:</string></property>
        <property name="buddy"><cstring>nameEntry</cstring></property>
       </widget>
      </item>
      <item row="0" column="1"><widget class="QLineEdit" name="nameEntry"/></item>
      <item row="1" column="0" colspan="2">
       <widget class="Line" name="rule">
        <property name="orientation"><enum>Qt::Horizontal</enum></property>
       </widget>
      </item>
     </layout>
    </item>
    <item>
     <layout class="QGridLayout" name="grid">
      <property name="horizontalSpacing"><number>3</number></property>
      <item row="0" column="0" alignment="Qt::AlignRight|Qt::AlignTop">
       <widget class="QPushButton" name="go">
        <property name="text"><string>&amp;Go</string></property>
        <property name="default"><bool>true</bool></property>
        <property name="font"><font><pointsize>13</pointsize><bold>true</bold></font></property>
        <property name="sizePolicy">
         <sizepolicy hsizetype="Preferred" vsizetype="Expanding"><horstretch>0</horstretch><verstretch>1</verstretch></sizepolicy>
        </property>
       </widget>
      </item>
      <item row="0" column="1" rowspan="2">
       <widget class="QmLed" name="lamp">
        <property name="meanings" stdset="0"><string>off=idle</string></property>
        <property name="onColor"><color><red>0</red><green>255</green><blue>0</blue></color></property>
       </widget>
      </item>
      <item row="1" column="0">
       <spacer name="gap">
        <property name="orientation"><enum>Qt::Vertical</enum></property>
        <property name="sizeHint" stdset="0"><size><width>4</width><height>9</height></size></property>
       </spacer>
      </item>
      <item row="2" column="0"><widget class="QPlainTextEdit" name="notes"/></item>
     </layout>
    </item>
   </layout>
  </widget>
  <widget class="QMenuBar" name="bar">
   <widget class="QMenu" name="fileMenu">
    <property name="title"><string>&amp;File</string></property>
    <addaction name="openAction"/>
    <addaction name="separator"/>
   </widget>
   <addaction name="fileMenu"/>
  </widget>
  <action name="openAction">
   <property name="callback" stdset="0"><string>Open</string></property>
   <property name="text"><string>&amp;Open</string></property>
  </action>
 </widget>
 <customwidgets>
  <customwidget><class>QmLed</class><extends>QWidget</extends><header>platform/qt/QmLed.h</header></customwidget>
 </customwidgets>
 <tabstops><tabstop>go</tabstop><tabstop>nameEntry</tabstop><tabstop>notes</tabstop></tabstops>
 <resources/>
 <connections/>
</ui>
)";

// Shared by the whole file because a Qt message handler is a plain function with no place for a
// test object.
QStringList warnings;

// Takes the place of Qt's own output while installed: warnings are stored and not printed, and
// other kinds are dropped. That is why the checks add the stored list to their failure text.
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg)
        warnings.append(message);
}

class PanelReaderTest : public PanelFixture {
  protected:
    // The base fixture is already built here, so its work directory exists and can take the
    // sample.
    PanelReaderTest() {
        dir.write(sampleFile, sample);
        warnings.clear();
        // The handler is set for the whole process, so the earlier one is kept to be put back.
        previousHandler = qInstallMessageHandler(keepWarning);
    }
    // Runs before the base fixture's destructor, so warnings raised while that one discards panels
    // go to the earlier handler.
    ~PanelReaderTest() override { qInstallMessageHandler(previousHandler); }

    // The widget has no parent, so the returned pointer owns it and, through it, the whole tree. A
    // failed load gives an empty pointer.
    std::unique_ptr<QWidget> read(const std::string &file) {
        return std::unique_ptr<QWidget>(PanelReader_Load(QString::fromStdString(dir.file(file)), nullptr));
    }

    QtMessageHandler previousHandler = nullptr;
};

// Searches the whole tree below `top`, by class as well as name: a widget of the right name but
// the wrong class counts as missing. The failure is reported by name, and null is still returned.
template <typename T> T *child(QWidget *top, const char *name) {
    T *found = top->findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Keeps the order of the list, so comparing the names also checks the order of the widgets.
QStringList namesOf(const QList<QWidget *> &widgets) {
    QStringList names;
    for (const QWidget *w : widgets)
        names.append(w->objectName());
    return names;
}

} // namespace

TEST_F(PanelReaderTest, BuildsTheTreeTheResourceDescribes) {
    const std::unique_ptr<QWidget> top = read(sampleFile);
    // Stops the test when nothing was built, and shows the reader's warnings as the reason.
    ASSERT_NE(top, nullptr) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    auto *window = qobject_cast<QMainWindow *>(top.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "sample");
    EXPECT_EQ(window->windowTitle(), "Sample");
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(window->pos(), QPoint(0, 0)) << "a panel takes the size of its geometry only";
    // The resource marks ctrlId with stdset="0", as QMainWindow has no such property of its own.
    // It must therefore turn up as a dynamic one.
    EXPECT_TRUE(window->dynamicPropertyNames().contains("ctrlId"));
    EXPECT_EQ(window->property("ctrlId"), QVariant(1));

    QWidget *central = child<QWidget>(top.get(), "central");
    EXPECT_EQ(window->centralWidget(), central);
    EXPECT_EQ(window->menuBar(), child<QMenuBar>(top.get(), "bar"));
    // Made in the order of the file: the focus chain before the tab stops.
    EXPECT_EQ(namesOf(central->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)),
              QStringList({"nameLabel", "nameEntry", "rule", "go", "lamp", "notes"}));

    auto *column = qobject_cast<QVBoxLayout *>(central->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->objectName(), "column");
    EXPECT_EQ(column->spacing(), 7);
    EXPECT_EQ(column->contentsMargins().left(), 5);
    // stretch="0,1" holds one factor for each item in order: 0 for the form, 1 for the grid, so
    // the grid takes the spare height.
    EXPECT_EQ(column->stretch(0), 0);
    EXPECT_EQ(column->stretch(1), 1);

    auto *form = qobject_cast<QFormLayout *>(column->itemAt(0)->layout());
    ASSERT_NE(form, nullptr);
    auto *label = child<QLabel>(top.get(), "nameLabel");
    auto *entry = child<QLineEdit>(top.get(), "nameEntry");
    // A form's columns become roles: column 0 is the label, column 1 the field, and the item with
    // colspan 2 spans both.
    EXPECT_EQ(form->itemAt(0, QFormLayout::LabelRole)->widget(), label);
    EXPECT_EQ(form->itemAt(0, QFormLayout::FieldRole)->widget(), entry);
    // "Line" is no Qt widget class. The reader has to make a QFrame of it, with the shape taken
    // from the orientation.
    auto *rule = child<QFrame>(top.get(), "rule");
    EXPECT_EQ(form->itemAt(1, QFormLayout::SpanningRole)->widget(), rule);
    // The XML escape is undone but the & itself stays, as Qt marks the shortcut key with it.
    EXPECT_EQ(label->text(), "&Name:");
    // The label stands before nameEntry in the file, so the buddy can only be joined up once the
    // later widget has been made.
    EXPECT_EQ(label->buddy(), entry);
    EXPECT_EQ(rule->frameShape(), QFrame::HLine);
    EXPECT_EQ(rule->frameShadow(), QFrame::Sunken);

    auto *grid = qobject_cast<QGridLayout *>(column->itemAt(1)->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 3);
    auto *go = child<QPushButton>(top.get(), "go");
    QLayoutItem *goItem = grid->itemAtPosition(0, 0);
    ASSERT_NE(goItem, nullptr);
    EXPECT_EQ(goItem->widget(), go);
    // The resource joins the two flags with "|", and both must arrive.
    EXPECT_EQ(goItem->alignment(), Qt::AlignRight | Qt::AlignTop);
    EXPECT_TRUE(go->isDefault());
    EXPECT_EQ(go->font().pointSize(), 13);
    EXPECT_TRUE(go->font().bold());
    EXPECT_EQ(go->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(go->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(go->sizePolicy().verticalStretch(), 1);
    auto *lamp = child<QmLed>(top.get(), "lamp");
    // getItemPosition() gives row, column and spans through pointers. The lamp is at row 0, column
    // 1 with rowspan 2; it names no colspan, which must then be 1.
    int row = 0, column_ = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(lamp), &row, &column_, &rowSpan, &columnSpan);
    EXPECT_EQ(std::make_tuple(row, column_, rowSpan, columnSpan), std::make_tuple(0, 1, 2, 1));
    EXPECT_EQ(lamp->property("meanings").toString(), "off=idle");
    EXPECT_EQ(lamp->property("onColor").value<QColor>(), QColor(0, 255, 0));
    QLayoutItem *gapItem = grid->itemAtPosition(1, 0);
    ASSERT_NE(gapItem, nullptr);
    // A spacer is a layout item and not a widget, so it has no object to find by name and is
    // reached by its cell in the grid.
    QSpacerItem *gap = gapItem->spacerItem();
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->sizeHint(), QSize(4, 9));
    // The vertical orientation decides the policies: the gap may grow in height, while its width
    // is only a minimum.
    EXPECT_EQ(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(gap->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    auto *menu = child<QMenu>(top.get(), "fileMenu");
    ASSERT_EQ(window->menuBar()->actions().size(), 1);
    // An addaction can name a menu as well as an action. For fileMenu the bar must hold the menu's
    // own action.
    EXPECT_EQ(window->menuBar()->actions()[0], menu->menuAction());
    EXPECT_EQ(menu->title(), "&File");
    ASSERT_EQ(menu->actions().size(), 2);
    // openAction is declared after the menu that lists it, so the reader must look the name up
    // only once the actions exist.
    QAction *open = menu->actions()[0];
    EXPECT_EQ(open->objectName(), "openAction");
    EXPECT_EQ(open->text(), "&Open");
    EXPECT_EQ(open->property("callback").toString(), "Open");
    // The name "separator" stands for a dividing line and not for an action declared elsewhere.
    EXPECT_TRUE(menu->actions()[1]->isSeparator());

    // Made nameEntry, go, notes; the tab stops say go, nameEntry, notes.
    QStringList tabs;
    // The focus chain also holds labels, containers and other widgets that Tab passes over, so the
    // inner loop steps on until one takes Tab. From go, the walk gives nameEntry, notes, go and
    // then nameEntry again: one full round and a step more, which shows that the chain closes.
    for (QWidget *w = go; tabs.size() < 4; tabs.append(w->objectName()))
        do
            w = w->nextInFocusChain();
        while ((w->focusPolicy() & Qt::TabFocus) == 0);
    EXPECT_EQ(tabs, QStringList({"nameEntry", "notes", "go", "nameEntry"}));
}

TEST_F(PanelReaderTest, AnythingItDoesNotKnowFailsTheWholeLoadWithAWarningNamingIt) {
    // Each case replaces the first match of `from` in the sample and so plants one fault;
    // `warning` is a part the message must contain. A change to the sample must keep these texts
    // findable, down to the line break and indentation in the not-well-formed case.
    const struct {
        const char *name;
        const char *from;
        const char *to;
        const char *warning;
    } cases[] = {
        {"unknown-element", "<resources/>", "<resources/><slots/>", "unknown element <slots>"},
        {"unknown-widget-class", "class=\"QmLed\" name", "class=\"QSlider\" name",
         "unknown widget class 'QSlider'"},
        {"unknown-layout-class", "QGridLayout", "QStackedLayout", "unknown layout class 'QStackedLayout'"},
        {"unknown-custom-widget", "<class>QmLed</class>", "<class>QmGauge</class>",
         "custom widget class 'QmGauge'"},
        {"unknown-value-type", "<number>7</number>", "<uint>7</uint>", "unknown property type <uint>"},
        {"unknown-property", "name=\"windowTitle\"", "name=\"windowTitel\"",
         "unknown property 'windowTitel'"},
        {"unknown-attribute", "rowspan=\"2\"", "rowstretch=\"2\"", "unknown attribute 'rowstretch'"},
        {"unknown-enum-key", "Qt::Vertical", "Qt::Diagonal", "unknown enum value \"Diagonal\""},
        {"value-of-wrong-type", "<bool>true</bool>", "<bool>yes</bool>", "neither true nor false"},
        {"no-such-action", "<addaction name=\"openAction\"/>", "<addaction name=\"closeAction\"/>",
         "no action or menu 'closeAction'"},
        {"no-such-buddy", "<cstring>nameEntry</cstring>", "<cstring>nobody</cstring>",
         "names no widget 'nobody'"},
        {"no-such-tab-stop", "<tabstop>go</tabstop>", "<tabstop>gone</tabstop>", "names no widget 'gone'"},
        {"truncated", "</ui>", "", "Premature end of document"},
        {"not-well-formed", "</layout>\n    </item>", "</item>", "mismatch"},
    };
    // Windows without a parent and menus both count as top-level widgets, so comparing this number
    // at the end shows whether a failed load left part of its tree behind.
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    for (const auto &c : cases) {
        // Adds the case's name to any failure in this round, including one inside writeVariant.
        SCOPED_TRACE(c.name);
        // Each case has a file name of its own, which its warning must also mention.
        const std::string file = std::string(c.name) + ".uir";
        writeVariant(sampleFile, c.from, c.to, file);
        warnings.clear();
        EXPECT_EQ(read(file), nullptr);
        // Exactly one: the first fault ends the load without further complaints. Stopping here
        // also keeps warnings[0] from being read out of an empty list.
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QString::fromStdString(file))) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QLatin1String(c.warning))) << warnings[0].toStdString();
    }
    // Without this, the warning of the last case would be counted against the missing file.
    warnings.clear();
    EXPECT_EQ(read("missing.uir"), nullptr);
    EXPECT_TRUE(warnings.empty()) << "a missing panel file is no fault of its contents: "
                                  << warnings.join('\n').toStdString();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "a failed load left a widget behind";
}

// Every panel, the program's and the sample: the keyboard's walk through a
// panel begins at the first control of the resource's tab order (the one
// that has the focus when the panel opens) and goes on to the second, the
// third, and so on round to the first again. A panel without tab stops
// keeps the file's order.
struct TabOrderCase {
    const char *name;
    const char *file;
};

// GoogleTest finds this overload by the parameter's type and prints the case's name with it, where
// it would otherwise show the struct's raw bytes.
void PrintTo(const TabOrderCase &c, std::ostream *out) {
    *out << c.name;
}

// Built on PanelReaderTest, so the sample is written anew for each case and can be read like the
// other panels.
class PanelTabOrderTest : public PanelReaderTest, public ::testing::WithParamInterface<TabOrderCase> {};

// The <tabstop> names of a resource, in the file's order.
QStringList TabStopsOf(const std::string &path) {
    // Reads the file directly, so the expected order does not come from the reader being tested.
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    QStringList stops;
    // atEnd() is also true after a parse error, so a broken file ends the loop with the names
    // found so far.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"tabstop")
            stops.append(xml.readElementText());
    return stops;
}

bool TakesTab(const QWidget *w) {
    // TabFocus is one bit of the policy: StrongFocus includes it, while ClickFocus and NoFocus do
    // not.
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

TEST_P(PanelTabOrderTest, TabWalksTheResourcesOrderFromItsFirstControl) {
    const std::unique_ptr<QWidget> top = read(GetParam().file);
    ASSERT_NE(top, nullptr) << warnings.join('\n').toStdString();
    QStringList expected = TabStopsOf(dir.file(GetParam().file));
    // Only widgets that take Tab are listed, because the walk below passes over the others.
    if (expected.isEmpty()) // the order in which the file makes them
        for (QWidget *w : top->findChildren<QWidget *>())
            if (TakesTab(w))
                expected.append(w->objectName());
    // An empty list has to stop here: round.front() needs an element, and the inner loop below
    // ends only at a widget that takes Tab.
    ASSERT_FALSE(expected.isEmpty()) << "no control on this panel takes the keyboard";

    // From the panel itself, as Tab goes when nothing has the focus yet.
    std::vector<std::string> walked;
    QWidget *w = top.get();
    // One step more than there are stops, to see the walk return to the first. For the sample that
    // is go, nameEntry, notes, go. A control that takes Tab but is missing from the resource's tab
    // stops would turn up in between and fail the comparison.
    for (qsizetype i = 0; i <= expected.size(); ++i) {
        do
            w = w->nextInFocusChain();
        while (!TakesTab(w));
        walked.push_back(w->objectName().toStdString());
    }
    std::vector<std::string> round;
    for (const QString &name : expected)
        round.push_back(name.toStdString());
    // The first name is added again at the end to match that extra step.
    round.push_back(round.front());
    EXPECT_EQ(walked, round);
}

// The lambda makes each case's name part of the test name, so a failure tells which panel it was.
INSTANTIATE_TEST_SUITE_P(Panels, PanelTabOrderTest,
                         ::testing::Values(TabOrderCase{"Main", "QuillmereGen2.uir"},
                                           TabOrderCase{"About", "QMGen2_About.uir"},
                                           TabOrderCase{"Station", "QMGen2_Station.uir"},
                                           TabOrderCase{"Sample", sampleFile}),
                         [](const auto &param) { return std::string(param.param.name); });
