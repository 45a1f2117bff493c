// The translations: the German .ts holds a finished translation of every
// text that lupdate finds in the sources and panels (and nothing else), each
// keeping what the program relies on (its printf conversions in their order,
// Qt's %1 arguments, a mnemonic, the keys of an LED's meanings); and a table
// of German texts as the toolkit shows them, the panels included.
#include "platform/qt/PanelReader.h"
#include "platform/qt/Translation.h"
#include "platform/translation.h"
#include "programstate/QMGen2Texts.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {

// The build passes the source tree's root in as a macro. The script, the .ts files and the panel
// are all found under it, so the tests do not depend on the working directory.
const QString source = QStringLiteral(QMG2_SOURCE_DIR);

struct Message {
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or "" for a finished one
};
// Context, source text, disambiguation.
using Key = std::tuple<QString, QString, QString>;

std::string Name(const Key &key) {
    const auto &[context, text, comment] = key;
    return "\"" + text.toStdString() + "\" (context " + context.toStdString() +
           (comment.isEmpty() ? "" : ", comment " + comment.toStdString()) + ")";
}

// The messages of a .ts file.
std::map<Key, Message> ReadTs(const QString &path) {
    std::map<Key, Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE records the failure without leaving the function, which a fatal ASSERT could
        // not do here because the function returns a value. The caller gets an empty map and goes
        // on.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Key key;
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            // A context's name stands once, ahead of its messages, so it is kept for all of them
            // until the next name is read.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            // Key and message both start afresh, or a message without a comment would take over
            // the comment of the one before it and be filed under the wrong key.
            key = {context, QString(), QString()};
            message = {};
        } else if (xml.name() == u"source") {
            std::get<1>(key) = xml.readElementText();
        } else if (xml.name() == u"comment") {
            std::get<2>(key) = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // A finished translation has no type attribute, and a missing attribute reads as an
            // empty string; CheckTranslations relies on that.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // readElementText accepts plain text only. A child element inside the translation,
            // such as a plural form, raises a reader error that ends the loop and shows in the
            // check after it.
            message.translation = xml.readElementText();
            // The message is stored as soon as its translation is read, so source and comment must
            // come before it in the file. If a key occurs twice, the later message replaces the
            // earlier one.
            messages[key] = message;
        }
    }
    // atEnd() also turns true on an error, so a malformed file ends the loop like a complete one.
    // Only this check tells them apart.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// What lupdate finds in the sources today, untranslated: as
// scripts/translations.sh does it for the .ts.
std::map<Key, Message> Extracted() {
    // The directory is deleted when this object goes out of scope. ReadTs has read the whole file
    // into the map by then.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("extracted.ts"));
    // The shell sets LUPDATE for this one command, and the single quotes keep a path with spaces
    // in one piece.
    const std::string command = "LUPDATE='" QMG2_LUPDATE "' '" + source.toStdString() +
                                "/scripts/translations.sh' --extract '" + out.toStdString() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadTs(out);
}

// The printf conversions of a text in their order ("%s %d"), and Qt's
// numbered arguments as a set ("%1 %2").
QString Conversions(const QString &text) {
    // This takes flags, a position such as "2$", width, precision, length and the conversion
    // letter. "%%" counts as a conversion too, so a translation must keep it as well.
    static const QRegularExpression printf(
        QStringLiteral("%[-+ #0]*(?:\\d+\\$)?\\d*(?:\\.\\d+)?(?:hh|h|ll|l|z)?"
                       "[diouxXeEfgGcsp%]"));
    static const QRegularExpression numbered(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = printf.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    QStringList arguments;
    for (auto it = numbered.globalMatch(text); it.hasNext();)
        arguments << it.next().captured();
    // Numbered arguments may change places in a translation, so they are sorted before comparing,
    // while the printf conversions keep their order. "%s: %2 of %1" gives "%s | %1 %2". Repeats
    // are kept: "%1 %1" differs from "%1".
    arguments.sort();
    return found.join(u' ') + QStringLiteral(" | ") + arguments.join(u' ');
}

// A mnemonic: one '&' before a letter ("&&" is a plain ampersand).
int Mnemonics(QString text) {
    // The doubled ones must go first, or each would count as two. "Save && &Quit" leaves one '&'
    // and gives 1.
    text.replace(QLatin1String("&&"), QString());
    return static_cast<int>(text.count(QLatin1Char('&')));
}

// The keys of an LED's meanings ("off=not connected; on=connected"), which
// the LED looks up in English.
QStringList MeaningKeys(const QString &text) {
    // At least two entries are needed to match, so a text with a single '=' such as "SV=2" is not
    // taken for a list. A text that does not match gives no keys, and two such texts compare as
    // equal.
    static const QRegularExpression list(QStringLiteral("^\\w+=[^;=]*(; *\\w+=[^;=]*)+$"));
    QStringList keys;
    if (!list.match(text).hasMatch())
        return keys;
    // "off=not connected; on=connected" splits into "off=not connected" and " on=connected";
    // trimming drops the space, which gives "off", "on". The order is kept, so a translation must
    // also list its entries in the order of the text.
    for (const QString &entry : text.split(QLatin1Char(';')))
        keys << entry.section(QLatin1Char('='), 0, 0).trimmed();
    return keys;
}

void CheckTranslations(const std::map<Key, Message> &texts, const std::map<Key, Message> &translated,
                       const std::string &howTo, const std::string &file);

// Every language of translations/ (German is the first).
TEST(Translations, EveryTextHasAFinishedTranslationThatKeepsWhatTheProgramNeeds) {
    // Extracted once for all languages, since each call runs the script.
    const std::map<Key, Message> texts = Extracted();
    // This stops the test at once. With next to no texts, nearly every message of each .ts would
    // be reported as no longer belonging to the program.
    ASSERT_GT(texts.size(), 100u) << "lupdate found next to no texts";
    const QStringList files =
        QDir(source + QStringLiteral("/translations")).entryList({QStringLiteral("quillmere-gen2_*.ts")});
    // Without this, a wrong directory would give an empty list, the loop would not run and the
    // test would pass without checking anything.
    ASSERT_TRUE(files.contains(QStringLiteral("quillmere-gen2_de.ts")));
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::map<Key, Message> german = ReadTs(source + QStringLiteral("/translations/") + file);
        const std::string howTo =
            ": run scripts/translations.sh and translate it in translations/" + file.toStdString();
        CheckTranslations(texts, german, howTo, file.toStdString());
    }
}

void CheckTranslations(const std::map<Key, Message> &texts, const std::map<Key, Message> &german,
                       const std::string &howTo, const std::string &file) {
    for (const auto &[key, unused] : texts) {
        // The whole key must match: context, text and disambiguation. If a source text changes by
        // one letter, the new one is missing here and the old one is reported by the last loop.
        const auto found = german.find(key);
        if (found == german.end()) {
            ADD_FAILURE() << "no German for " << Name(key) << howTo;
            continue;
        }
        const Message &de = found->second;
        // A message marked with any type fails even if it has a translation, and one of blanks
        // only counts as empty. The comparisons below are skipped for both, as they would only add
        // noise.
        if (!de.type.isEmpty() || de.translation.trimmed().isEmpty()) {
            ADD_FAILURE() << "the German of " << Name(key) << " is "
                          << (de.type.isEmpty() ? "empty" : de.type.toStdString()) << howTo;
            continue;
        }
        const QString &text = std::get<1>(key);
        EXPECT_EQ(Conversions(de.translation), Conversions(text))
            << "the German \"" << de.translation.toStdString() << "\" of " << Name(key)
            << " must keep the conversions of the text, in their order (the values fill them so)";
        // Only the number is compared, so the German may put its '&' before a different letter.
        EXPECT_EQ(Mnemonics(de.translation), Mnemonics(text))
            << "the German \"" << de.translation.toStdString() << "\" of " << Name(key)
            << " must have a mnemonic (&) as the text has, or none as it has none";
        EXPECT_EQ(MeaningKeys(de.translation), MeaningKeys(text))
            << "the German \"" << de.translation.toStdString() << "\" of " << Name(key)
            << " must keep the keys before each '=' in English (the LED looks them up)";
    }
    // The opposite direction: entries kept in the .ts as vanished or obsolete are in the map too,
    // so they are reported here.
    for (const auto &[key, unused] : german)
        EXPECT_TRUE(texts.count(key) == 1)
            << "translations/" << file << " holds " << Name(key)
            << ", which is no longer a text of the program: run scripts/translations.sh";
}

// The toolkit finds a text with conversions among the shown ones only by the
// table that the program gives it: every marked text must be in it.
TEST(Translations, EveryTextOfTheTableIsMarkedAndEveryMarkedTextIsInTheTable) {
    std::set<QString> table;
    for (const char *text : QMGEN2_OPERATOR_TEXTS)
        table.insert(QString::fromUtf8(text));
    // Added by hand so that the loop over the marked texts accepts it. The last loop then requires
    // it to be marked like the others.
    table.insert(QString::fromUtf8(FILE_FAILURE_TEXTS[FILE_FAILURE_NONE])); // never shown: no failure
    std::set<QString> marked;
    for (const auto &[key, unused] : Extracted()) {
        // Texts of other contexts are not looked up through this table, so they are left out.
        if (std::get<0>(key) != u"QMGen2Texts")
            continue;
        marked.insert(std::get<1>(key));
        EXPECT_TRUE(table.count(std::get<1>(key)) == 1)
            << Name(key) << " is marked in the sources but missing from QMGEN2_OPERATOR_TEXTS "
            << "(programstate/QMGen2Texts.h): put it there, or the panels show it in English";
    }
    for (const QString &text : table)
        EXPECT_TRUE(marked.count(text) == 1)
            << "\"" << text.toStdString()
            << "\" of QMGEN2_OPERATOR_TEXTS is not marked for the translations: write "
            << "it as QT_TRANSLATE_NOOP(\"QMGen2Texts\", \"...\") in programstate/QMGen2Texts.h, then run "
            << "scripts/translations.sh and translate it";
}

// Runs each test with the operator table set and the built German translation installed. Both are
// settings outside the fixture that outlast a test, hence the TearDown.
class German : public ::testing::Test {
  protected:
    void SetUp() override {
        SetUiTextTable(QMGEN2_OPERATOR_TEXTS, static_cast<int>(std::size(QMGEN2_OPERATOR_TEXTS)));
        // A fatal failure in SetUp keeps the test body from running, so a missing translation
        // shows as one failure here and not as one for every text.
        ASSERT_TRUE(Translation_Install(QLocale(QLocale::German, QLocale::Germany),
                                        QStringLiteral(QMG2_TRANSLATIONS_BUILT)));
    }
    // Asks for English again, so that German is not left over for the next test in the same
    // process. The result is not checked: the English test below expects false from such a call.
    void TearDown() override { Translation_Install(QLocale(QLocale::English), QString()); }
};

struct ShownCase {
    const char *what;
    const char *shown;  // as the program writes it
    const char *german; // as the operator reads it
};

// The cases go from a whole text through values, names and texts nested in others to a line that
// must come back unchanged. Typed names, paths and the device's own words stay as they are:
// "quick" only changes its quotation marks. "\xC2\xB7" is the middle dot in UTF-8, and the space
// after it ends the hex escape.
const ShownCase shownCases[] = {
    {"a text", "Device is now connected", "Gerät ist jetzt verbunden"},
    {"the device's line quoted as it came, even a text", "The device refused SV=2: \"quick\"",
     "Das Gerät hat SV=2 abgelehnt: „quick“"},
    {"numbers in their places",
     "The device's blank value (GB) is 700, not below the 672 counts of the solution current: check the "
     "current "
     "entered and run the blank calibration again.",
     "Der Blindwert des Geräts (GB) ist 700 und damit nicht unter den 672 Counts des Lösungsstroms: prüfen "
     "Sie den "
     "eingegebenen Strom und führen Sie die Blindwertkalibrierung erneut durch."},
    {"texts inside a text, a name as typed",
     "Operator: Ada Tester \xC2\xB7 Product: not set \xC2\xB7 part number not set \xC2\xB7 records: "
     "/srv/records",
     "Bediener: Ada Tester \xC2\xB7 Produkt: nicht festgelegt \xC2\xB7 Teilenummer nicht festgelegt \xC2\xB7 "
     "Protokoll: /srv/records"},
    {"a field's name",
     "Part Number is too long: at most 498 bytes (a letter outside A to Z takes 2 to 4 bytes).",
     "Teilenummer ist zu lang: höchstens 498 Bytes (ein Buchstabe außerhalb von A bis Z belegt 2 bis 4 "
     "Bytes)."},
    {"lines of a message box, a label and its value",
     "Solution Calibration was done successfully.\nCalibration record not written: /srv/records",
     "Lösungskalibrierung wurde erfolgreich durchgeführt.\nKalibrierprotokoll nicht geschrieben: "
     "/srv/records"},
    {"a label whose value is a text",
     "Calibration record not written: /srv/r/QMG2_Calibration_Record.csv does not exist.",
     "Kalibrierprotokoll nicht geschrieben: /srv/r/QMG2_Calibration_Record.csv existiert nicht."},
    {"the line under the chart", "DDP=20, reading 612, target 672", "DDP=20, Messwert 612, Ziel 672"},
    {"a text that is a line of its own, with a text in it",
     "Solution Calibration...Please wait...\nSolution Calibration failed: Error when setting calibration "
     "values.",
     "Lösungskalibrierung...Bitte warten...\nLösungskalibrierung fehlgeschlagen: Fehler beim Einstellen der "
     "Kalibrierwerte."},
    {"a line of the device, not a text", "QMG2 Quillmere Gen2", "QMG2 Quillmere Gen2"},
};

TEST_F(German, ShownTextsReadInGerman) {
    for (const ShownCase &c : shownCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TranslatedUiText(c.shown), c.german);
    }
}

TEST_F(German, PanelsLoadInGermanAndKeepWhatIsNoText) {
    // The pointer owns the panel, and deleting the panel deletes the buttons found in it.
    std::unique_ptr<QWidget> panel(
        PanelReader_Load(source + QStringLiteral("/resources/QuillmereGen2.uir"), nullptr));
    ASSERT_NE(panel, nullptr);
    // The button is found by its callback property, because its text is what the translation
    // changes.
    QPushButton *connect = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->property("callback").toString() == u"ConnectToDeviceButtonCallback")
            connect = button;
    ASSERT_NE(connect, nullptr) << "the callback's name must stay as it is";
    EXPECT_EQ(connect->text(), QStringLiteral("&Verbinden"));
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Das QMG2 an den COM-Ports suchen und verbinden"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Quillmere Gen2 Kalibrierung"));
}

TEST(English, TheTextsStayAsTheyAre) {
    // Set here again because this test does not use the German fixture and may run on its own.
    SetUiTextTable(QMGEN2_OPERATOR_TEXTS, static_cast<int>(std::size(QMGEN2_OPERATOR_TEXTS)));
    // The directory is the one German is installed from, yet for English the call must return
    // false and leave the texts alone.
    EXPECT_FALSE(Translation_Install(QLocale(QLocale::English, QLocale::UnitedKingdom),
                                     QStringLiteral(QMG2_TRANSLATIONS_BUILT)));
    EXPECT_EQ(TranslatedUiText("Device is now connected"), "Device is now connected");
}

} // namespace
