// Both toolkits read every panel resource alike: for each control (a widget
// with a control ID outside the menus) the same kind, callback, enabled
// state and LED and timer settings, defaults included; the same menu bars,
// menus and menu items with the same callbacks; the same panel ID. The
// in-memory platform takes what the panel resource reader describes, the
// Qt toolkit what it built from the same read.
#include "platform/panel/PanelVocabulary.h"
#include "TestWorkDir.h"
#include "platform/panel/PanelFile.h"
#include "platform/qt/PanelReader.h"

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using panelvocab::ControlKind;

// What the program can tell of a control.
struct Control {
    // The defaults matter: a setting that a resource leaves out, or that a kind of control doesn't
    // have, must come out equal on both sides of the comparison.
    ControlKind kind = ControlKind::None;
    std::string callback;
    bool enabled = true;
    int ledValue = 0;
    int onColor = panelvocab::kDefaultOnColor;
    int offColor = panelvocab::kDefaultOffColor;
    int intervalMs = panelvocab::kDefaultIntervalMs;

    // The one list of members that equality looks at. A member added to the struct but not here
    // would differ between the toolkits without failing the test.
    auto tied() const { return std::tie(kind, callback, enabled, ledValue, onColor, offColor, intervalMs); }
    bool operator==(const Control &other) const { return tied() == other.tied(); }
};

// GoogleTest finds this by its name and argument type and uses it when two maps differ. Colours
// print in hex, and std::dec puts the stream back for the interval.
void PrintTo(const Control &c, std::ostream *os) {
    *os << "{kind " << static_cast<int>(c.kind) << ", callback \"" << c.callback << "\", enabled "
        << c.enabled << ", value " << c.ledValue << ", on " << std::hex << c.onColor << ", off " << c.offColor
        << std::dec << ", interval " << c.intervalMs << "}";
}

// What one toolkit made of a file, in a form both sides can fill. The maps are keyed by ID, so the
// order in which controls or items are found doesn't matter; for menu bars it does.
struct Panel {
    std::optional<int> id;
    std::map<int, Control> controls;
    std::vector<int> menuBars;            // IDs, in file order
    std::vector<int> menus;               // IDs of the menus that have one
    std::map<int, std::string> menuItems; // ID -> callback
};

std::vector<std::filesystem::path> ResourceFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(QMG2_SOURCE_DIR) / "resources"))
        if (entry.path().extension() == ".uir")
            files.push_back(entry.path());
    // A directory is listed in no particular order; sorting makes the test run the same way
    // everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

// Fills a Panel from the parsed document without building widgets. Settings the file doesn't give
// stay at the defaults of Control.
Panel ReadOnMem(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    panelfile::Document document;
    std::string fault;
    EXPECT_TRUE(panelfile::Parse(text.str(), document, fault)) << fault;
    const panelfile::PanelDesc ui = panelfile::Describe(document);
    Panel p;
    p.id = ui.id;
    for (const panelfile::ControlDesc &d : ui.controls) {
        // Starts with the defaults, and value_or below falls back to the member's own value. An
        // LED without an onColor in the file thus keeps kDefaultOnColor.
        Control c;
        c.kind = panelvocab::KindOfClass(d.className);
        c.callback = d.callback;
        c.enabled = d.enabled;
        c.ledValue = d.value.value_or(0);
        c.onColor = d.onColor.value_or(c.onColor);
        c.offColor = d.offColor.value_or(c.offColor);
        c.intervalMs = d.intervalMs.value_or(c.intervalMs);
        // emplace keeps the first entry and reports false for a repeated ID, which would otherwise
        // disappear in the map.
        EXPECT_TRUE(p.controls.emplace(d.id, c).second) << "control " << d.id << " twice";
    }
    for (const panelfile::MenuBarDesc &bar : ui.menuBars) {
        // A bar may have no ID. Its menus and items are collected all the same, as ReadOnQt finds
        // them by type and not through their bar.
        if (bar.id)
            p.menuBars.push_back(*bar.id);
        for (int menu : bar.menus)
            p.menus.push_back(menu);
        for (const panelfile::ItemDesc &item : bar.items)
            p.menuItems.emplace(item.id, item.callback);
    }
    return p;
}

// The control ID that the Qt reader left as a dynamic property. A missing property converts to 0
// with ok false, so it counts as no ID, as do zero and negative numbers.
std::optional<int> IdOf(const QObject *object) {
    bool ok = false;
    const int id = object->property(panelvocab::kControlId).toInt(&ok);
    return ok && id > 0 ? std::optional<int>(id) : std::nullopt;
}

// A missing property gives an empty string, which stands for "no callback" on both sides.
std::string CallbackOf(const QObject *object) {
    return object->property(panelvocab::kCallback).toString().trimmed().toStdString();
}

// Climbs the parents from the widget itself, stopping before top. Used to leave out widgets that
// live in a menu, since those are no controls of the panel.
bool InsideMenu(const QWidget *widget, const QWidget *top) {
    for (const QWidget *w = widget; w != nullptr && w != top; w = w->parentWidget())
        if (qobject_cast<const QMenuBar *>(w) != nullptr || qobject_cast<const QMenu *>(w) != nullptr)
            return true;
    return false;
}

// rgb() has the alpha in its top byte, so opaque green is 0xFF00FF00. The mask leaves 0x00FF00,
// the form the vocabulary uses.
int RgbOf(const QVariant &colour) {
    return static_cast<int>(colour.value<QColor>().rgb() & 0xFFFFFF);
}

// Fills a Panel from the built widgets. IDs and callbacks come from dynamic properties, and the
// kind comes from the class name.
Panel ReadOnQt(const std::filesystem::path &file) {
    // Owns the whole tree, as deleting the top widget deletes its children too.
    std::unique_ptr<QWidget> top(PanelReader_Load(QString::fromStdString(file.string()), nullptr));
    Panel p;
    // Records the failure and returns an empty Panel, so the test goes on to compare it and then
    // takes the next file.
    if (top == nullptr) {
        ADD_FAILURE() << "the panel reader fails on " << file;
        return p;
    }
    p.id = IdOf(top.get());
    // Searches all levels below top but not top itself, so the panel's own ID never turns up among
    // the controls.
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        const std::optional<int> id = IdOf(w);
        if (!id)
            continue;
        // Menu bars and menus are widgets in Qt too. They must be sorted out before the control
        // code below, or their IDs would mix with those of the controls.
        if (qobject_cast<const QMenuBar *>(w) != nullptr) {
            p.menuBars.push_back(*id);
            continue;
        }
        if (qobject_cast<const QMenu *>(w) != nullptr) {
            p.menus.push_back(*id);
            continue;
        }
        if (InsideMenu(w, top.get()))
            continue;
        Control c;
        c.kind = panelvocab::KindOfClass(w->metaObject()->className());
        c.callback = CallbackOf(w);
        // Asks whether the widget or one of its parents was disabled explicitly. The panel isn't
        // shown here, and that must make no difference.
        c.enabled = w->isEnabledTo(nullptr);
        // Other kinds lack these properties. Reading them anyway would put 0 over the defaults,
        // while ReadOnMem leaves the defaults standing.
        if (c.kind == ControlKind::Led) {
            c.ledValue = w->property(panelvocab::kLedValue).toInt();
            c.onColor = RgbOf(w->property(panelvocab::kOnColor));
            c.offColor = RgbOf(w->property(panelvocab::kOffColor));
        }
        if (c.kind == ControlKind::Timer)
            c.intervalMs = w->property(panelvocab::kInterval).toInt();
        EXPECT_TRUE(p.controls.emplace(*id, c).second) << "control " << *id << " twice";
    }
    // An action that opens a submenu stands for a menu, not for an item, and is passed over.
    for (const QAction *action : top->findChildren<QAction *>())
        if (const std::optional<int> id = IdOf(action); id && action->menu() == nullptr)
            p.menuItems.emplace(*id, CallbackOf(action));
    return p;
}

TEST(PanelVocabulary, BothToolkitsReadEveryControlOfTheResourcesAlike) {
    const std::vector<std::filesystem::path> files = ResourceFiles();
    // Without a least number of files, an empty or misplaced resource directory would let the loop
    // run zero times and the test pass.
    ASSERT_GE(files.size(), 3u);
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const Panel mem = ReadOnMem(file);
        const Panel qt = ReadOnQt(file);
        EXPECT_TRUE(mem.id.has_value());
        EXPECT_EQ(qt.id, mem.id);
        // Two empty maps would compare equal, so a reader that finds nothing must fail here.
        EXPECT_FALSE(mem.controls.empty());
        EXPECT_EQ(qt.controls, mem.controls);
        for (const auto &[id, control] : mem.controls) {
            // A callback on a kind without an event could never run, which would be a mistake in
            // the resource itself.
            EXPECT_TRUE(control.callback.empty() || panelvocab::CallbackEvent(control.kind) != 0)
                << "control " << id << " has a callback but no event that runs it";
        }
        EXPECT_EQ(qt.menuBars, mem.menuBars);
        // The two reads may meet the menus in different orders, so they are compared as sets of
        // IDs.
        auto sorted = [](std::vector<int> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(qt.menus), sorted(mem.menus));
        EXPECT_EQ(qt.menuItems, mem.menuItems);
    }
}

// Every class the vocabulary gives a control kind is built as itself, so
// the Qt toolkit can know a control's kind by its class name.
TEST(PanelVocabulary, EachControlClassIsBuiltAsTheClassItNames) {
    for (const panelvocab::WidgetClass &c : panelvocab::kWidgetClasses) {
        // Classes without a control kind, such as containers, are never looked up by the class
        // name of a built control.
        if (c.kind == ControlKind::None)
            continue;
        SCOPED_TRACE(std::string(c.name));
        const std::string cls(c.name);
        const std::string xml = "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"top\">"
                                "<widget class=\"" +
                                cls + "\" name=\"control\"/></widget></ui>";
        TestWorkDir dir;
        dir.write("one.uir", xml);
        std::unique_ptr<QWidget> top(PanelReader_Load(QString::fromStdString(dir.file("one.uir")), nullptr));
        ASSERT_NE(top, nullptr);
        const QWidget *control = top->findChild<QWidget *>(QStringLiteral("control"));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(std::string(control->metaObject()->className()), cls);
    }
}

// One reader for both: a file that one toolkit refuses, the other refuses
// too, and what both take reads alike (line ends as LF, entities, CDATA).
TEST(PanelVocabulary, BothToolkitsRefuseAndTakeTheSameFiles) {
    // The cases below each spoil one spot of this text, so every spot must stay findable. The
    // checks at the end rely on the box coming before the lamp and on the item's ID 4.
    const std::string sample = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="top">
  <property name="ctrlId" stdset="0"><number>1</number></property>
  <layout class="QVBoxLayout" name="column">
   <item>
    <widget class="QPlainTextEdit" name="box">
     <property name="ctrlId" stdset="0"><number>2</number></property>
     <property name="plainText"><string>one
two &amp; <![CDATA[<three>]]></string></property>
    </widget>
   </item>
   <item>
    <widget class="QmLed" name="lamp">
     <property name="ctrlId" stdset="0"><number>3</number></property>
     <property name="onColor"><color><red>0</red><green>255</green><blue>0</blue></color></property>
     <property name="enabled"><bool>false</bool></property>
    </widget>
   </item>
  </layout>
  <widget class="QMenuBar" name="bar">
   <widget class="QMenu" name="menu"><addaction name="item"/></widget>
   <addaction name="menu"/>
  </widget>
  <action name="item"><property name="ctrlId" stdset="0"><number>4</number></property></action>
 </widget>
</ui>
)";
    // Replaces the first match. A search text that is no longer in the sample fails the test,
    // since the unchanged sample would otherwise be taken where a refusal is expected.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = sample;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The sample again with each LF written as CR LF. It must be read as the same text, with
    // "one\ntwo" in the box.
    std::string crlf;
    for (char c : sample)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Where a case is taken, both readers must also agree on its content. Most of the refused ones
    // are well-formed XML that breaks a rule of the panel format; the last few are broken as text
    // or as XML.
    const struct {
        const char *name;
        std::string xml;
        bool taken;
    } cases[] = {
        {"sample", sample, true},
        {"crlf-line-ends", crlf, true},
        {"byte-order-mark", "\xEF\xBB\xBF" + sample, true},
        {"unknown-element", replaced("<layout class", "<slots/><layout class"), false},
        {"unknown-widget-class", replaced("QmLed", "QSlider"), false},
        {"unknown-attribute", replaced("<item>", "<item rowstretch=\"1\">"), false},
        {"control-id-as-text", replaced("<number>3</number>", "<string>3</string>"), false},
        {"control-id-zero", replaced("<number>3</number>", "<number>0</number>"), false},
        {"colour-as-text",
         replaced("<color><red>0</red><green>255</green><blue>0</blue></color>", "<string>#00FF00</string>"),
         false},
        {"colour-part-out-of-range", replaced("<green>255</green>", "<green>300</green>"), false},
        {"enabled-as-number", replaced("<bool>false</bool>", "<number>0</number>"), false},
        {"empty-item", replaced("</layout>", "<item></item></layout>"), false},
        {"addaction-of-nothing", replaced("<addaction name=\"item\"/>", "<addaction name=\"gone\"/>"), false},
        {"action-beside-the-widget", replaced("</ui>", "<action name=\"loose\"/></ui>"), false},
        {"second-top-level-widget", replaced("</ui>", "<widget class=\"QWidget\" name=\"two\"/></ui>"),
         false},
        {"not-utf-8", replaced("one", "\xE9t\xE9"), false},
        {"latin-1-declared", replaced("UTF-8", "ISO-8859-1"), false},
        {"undeclared-entity", replaced("&amp;", "&nbsp;"), false},
        {"truncated", sample.substr(0, sample.size() / 2), false},
        {"tag-mismatch", replaced("</item>", "</widget>"), false},
    };
    TestWorkDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panelfile::Document document;
        std::string fault;
        // The expectation is on the verdict; the reader's own fault text is printed when the
        // verdict is wrong.
        EXPECT_EQ(panelfile::Parse(c.xml, document, fault), c.taken) << fault;
        dir.write("case.uir", c.xml);
        std::unique_ptr<QWidget> top(PanelReader_Load(QString::fromStdString(dir.file("case.uir")), nullptr));
        EXPECT_EQ(top != nullptr, c.taken);
        // There is nothing more to check on a refused file. The null test keeps a failed load from
        // being used below.
        if (!c.taken || top == nullptr)
            continue;
        const panelfile::PanelDesc panel = panelfile::Describe(document);
        // The box and the lamp. The menu bar and its item carry no weight here, although the item
        // has an ID.
        ASSERT_EQ(panel.controls.size(), 2u);
        const auto *box = top->findChild<QPlainTextEdit *>(QStringLiteral("box"));
        ASSERT_NE(box, nullptr);
        // Covers three conversions at once: the line break, the &amp; entity, and the CDATA
        // section whose angle brackets are plain text.
        EXPECT_EQ(panel.controls[0].text, "one\ntwo & <three>");
        EXPECT_EQ(box->toPlainText().toStdString(), *panel.controls[0].text);
        EXPECT_FALSE(panel.controls[1].enabled);
        // The sample's bar has no ID but must still be described, with its item.
        ASSERT_EQ(panel.menuBars.size(), 1u);
        ASSERT_EQ(panel.menuBars[0].items.size(), 1u);
        EXPECT_EQ(panel.menuBars[0].items[0].id, 4);
    }
}

} // namespace
