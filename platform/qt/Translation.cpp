// Translation.cpp - the program's texts in the operator's language
// (platform/translation.h) on Qt's translation system.
//
// The translations are Qt's .qm files, built by lrelease from the .ts files
// in translations/, one per language, and installed relative to the program
// (QMG2_TRANSLATIONS_FROM_PROGRAM). A text shown is looked up in the context
// "QMGen2Texts"; a text with printf conversions is found by a pattern made
// from it (its literal parts as they are, each conversion a group), and its
// translation is filled with the values the groups caught, in their order.
// Without a translation (an English locale, a language the program has none
// for) nothing here runs beyond one test.
#include "Translation.h"

#include "platform/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr char textContext[] = "QMGen2Texts";
const QString fileBase = QStringLiteral("quillmere-gen2");

std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> qtTranslator;

const char *const *textTable = nullptr;
int textCount = 0;

// One text of the table that is more than a fixed line: one with
// conversions, or a label ("...: ") that a value follows.
struct Pattern {
    QByteArray source;
    QRegularExpression regex;
    qsizetype literalLength; // the more fixed text, the more specific
    bool label;
    std::vector<bool> quoted; // per value: it stands in quotes, a quotation kept as it is
};
std::vector<Pattern> patterns;
bool patternsMade = false;

// A printf conversion: flags, width, precision, length, the conversion.
const QRegularExpression conversion(QStringLiteral("%[-+ #0]*(?:\\d+|\\*)?(?:\\.(?:\\d+|\\*))?"
                                                   "(?:hh|h|ll|l|j|z|t|L)?([diouxXeEfFgGcsp%])"));

// What a conversion's value looks like once it is filled in.
QString valuePattern(QChar type) {
    switch (type.toLatin1()) {
    case 's':
        return QStringLiteral("(.*?)");
    case 'd':
    case 'i':
        return QStringLiteral("( *[-+]?\\d+)");
    case 'u':
        return QStringLiteral("( *\\d+)");
    case 'o':
    case 'x':
    case 'X':
        return QStringLiteral("( *(?:0[xX])?[0-9a-fA-F]+)");
    case 'c':
        return QStringLiteral("(.)");
    case 'p':
        return QStringLiteral("(\\S+)");
    default: // e, f, g
        return QStringLiteral("( *[-+]?(?:[0-9][0-9.eE+-]*|inf|nan))");
    }
}

// A text without the line ends around it ("\nBlank Calibration failed: %s"
// is a line of its own): what a line of the screen shows of it.
QString lineOf(const QString &text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == u'\n')
        ++begin;
    while (end > begin && text.at(end - 1) == u'\n')
        --end;
    return text.mid(begin, end - begin);
}

void makePatterns() {
    patterns.clear();
    for (int i = 0; i < textCount; ++i) {
        const QString whole = QString::fromUtf8(textTable[i]);
        const QString source = lineOf(whole);
        QString regex = QStringLiteral("^");
        qsizetype literal = 0;
        qsizetype at = 0;
        bool converts = false;
        std::vector<bool> quoted;
        for (QRegularExpressionMatchIterator it = conversion.globalMatch(source); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString fixed = source.mid(at, m.capturedStart() - at);
            regex += QRegularExpression::escape(fixed);
            literal += fixed.size();
            if (m.captured(1) == u"%") {
                regex += QStringLiteral("%");
                ++literal;
            } else {
                regex += valuePattern(m.captured(1).at(0));
                converts = true;
                const qsizetype before = m.capturedStart() - 1, after = m.capturedEnd();
                quoted.push_back(before >= 0 && after < source.size() && source.at(before) == u'"' &&
                                 source.at(after) == u'"');
            }
            at = m.capturedEnd();
        }
        const QString rest = source.mid(at);
        regex += QRegularExpression::escape(rest);
        literal += rest.size();
        const bool label = !converts && source.endsWith(QLatin1String(": "));
        if (!converts && !label && source == whole)
            continue; // a fixed text: looked up as it is
        if (label)
            regex += QStringLiteral("(.*)");
        patterns.push_back({QByteArray(textTable[i]), QRegularExpression(regex + QStringLiteral("$")),
                            literal, label, quoted});
    }
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const Pattern &a, const Pattern &b) { return a.literalLength > b.literalLength; });
    patternsMade = true;
}

// The translation of one text of the table; null when it has none.
QString translationOf(const QByteArray &source) {
    const QString text = programTranslator->translate(textContext, source.constData());
    return text.isEmpty() ? QString() : text;
}

QString translateLine(const QString &line, int depth);

// A value that a conversion caught: a text of the table is translated too.
QString translateValue(const QString &value, int depth) {
    return depth < 2 ? translateLine(value, depth + 1) : value;
}

// The translation of `pattern` with the values that `m` caught, in order.
QString fill(const Pattern &pattern, const QRegularExpressionMatch &m, int depth) {
    const QString found = translationOf(pattern.source);
    if (found.isNull())
        return {};
    const QString translation = lineOf(found);
    if (pattern.label)
        return translation + translateValue(m.captured(1), depth);
    const int values = static_cast<int>(pattern.quoted.size());
    QString out;
    qsizetype at = 0;
    int group = 0;
    for (QRegularExpressionMatchIterator it = conversion.globalMatch(translation); it.hasNext();) {
        const QRegularExpressionMatch c = it.next();
        out += translation.mid(at, c.capturedStart() - at);
        at = c.capturedEnd();
        if (c.captured(1) == u"%") {
            out += QLatin1Char('%');
            continue;
        }
        if (++group > values)
            return {}; // more conversions than its source: not to be trusted
        const QString value = m.captured(group);
        if (c.captured(1) != u"s")
            out += value.trimmed();
        else
            out += pattern.quoted[static_cast<size_t>(group - 1)] ? value : translateValue(value, depth);
    }
    if (group != values)
        return {};
    return out + translation.mid(at);
}

QString translateLine(const QString &line, int depth) {
    if (line.trimmed().isEmpty())
        return line;
    const QString whole = translationOf(line.toUtf8());
    if (!whole.isNull())
        return whole;
    if (!patternsMade)
        makePatterns();
    for (const Pattern &pattern : patterns) {
        const QRegularExpressionMatch m = pattern.regex.match(line);
        if (!m.hasMatch())
            continue;
        const QString filled = fill(pattern, m, depth);
        if (!filled.isNull())
            return filled;
    }
    // A list of texts (the line under the chart: "DDP=20, reading 612, target 672").
    const QString separator = QStringLiteral(", ");
    if (depth == 0 && line.contains(separator)) {
        QStringList pieces = line.split(separator);
        bool changed = false;
        for (QString &piece : pieces) {
            const QString translated = translateLine(piece, depth + 1);
            changed = changed || translated != piece;
            piece = translated;
        }
        if (changed)
            return pieces.join(separator);
    }
    return line;
}

// The languages of `locale` in the user's order, each as "de_DE" and "de".
QStringList languagesOf(const QLocale &locale) {
    QStringList names;
    for (QString name : locale.uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        names << name;
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore > 0)
            names << name.left(underscore);
    }
    names.removeDuplicates();
    return names;
}

} // namespace

bool Translation_Install(const QLocale &locale, const QString &folder) {
    for (std::unique_ptr<QTranslator> *installed : {&programTranslator, &qtTranslator})
        if (*installed != nullptr) {
            QCoreApplication::removeTranslator(installed->get());
            installed->reset();
        }
    QString language;
    auto translator = std::make_unique<QTranslator>();
    for (const QString &name : languagesOf(locale)) {
        // The texts are English: a user who prefers English reads them so.
        if (name == u"C" || name.startsWith(QLatin1String("en")))
            break;
        if (translator->load(fileBase + QLatin1Char('_') + name, folder)) {
            language = name;
            break;
        }
    }
    if (language.isEmpty())
        return false;
    QCoreApplication::installTranslator(translator.get());
    programTranslator = std::move(translator);
    patternsMade = false;

    // Qt's own dialogs (the folder chooser) in the same language, where the
    // system has Qt's translations or they lie beside the program's.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qt->load(QStringLiteral("qtbase_") + language, folder)) {
        QCoreApplication::installTranslator(qt.get());
        qtTranslator = std::move(qt);
    }
    return true;
}

void Translation_InstallForSystem() {
    const QString folder = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QString::fromUtf8(QMG2_TRANSLATIONS_FROM_PROGRAM));
    Translation_Install(QLocale::system(), QDir::cleanPath(folder));
}

QString Translation_Shown(const QString &text) {
    if (programTranslator == nullptr || text.isEmpty())
        return text;
    const QString whole = translationOf(text.toUtf8());
    if (!whole.isNull())
        return whole;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = translateLine(line, 0);
    return lines.join(QLatin1Char('\n'));
}

QString Translation_PanelText(const QString &formClass, const QString &text, const QString &comment) {
    if (programTranslator == nullptr || text.isEmpty())
        return text;
    const QByteArray disambiguation = comment.toUtf8();
    return QCoreApplication::translate(formClass.toUtf8().constData(), text.toUtf8().constData(),
                                       comment.isEmpty() ? nullptr : disambiguation.constData());
}

void SetUiTextTable(const char *const *texts, int count) {
    textTable = count > 0 ? texts : nullptr;
    textCount = texts != nullptr ? std::max(count, 0) : 0;
    patternsMade = false;
}

std::string TranslatedUiText(const char *text) {
    if (text == nullptr)
        return {};
    return Translation_Shown(QString::fromUtf8(text)).toStdString();
}
