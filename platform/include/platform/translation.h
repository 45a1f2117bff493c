// translation.h - the program's texts in the operator's language.
//
// The program's logic speaks English: its texts (programstate/QMGen2Texts.h,
// FILE_FAILURE_TEXTS of files.h, the panels' resources) are the source
// texts, and what it writes into files (the settings file, the record, the
// certificate, a log) keeps them, whatever the station's language. What
// reaches the screen is translated by the toolkit on its way there, into the
// language of the system's locale when the program has a translation for it
// (translations/quillmere-gen2_<language>.ts; German is the first):
//
// - the panels' texts as a panel is loaded (a string marked notr="true" in
//   the resource, such as a callback's name, stays as it is);
// - every text that the program puts into a text box or a label (SetCtrlVal)
//   or a popup (MessagePopup, DirSelectPopup's title), line by line:
//   - a line that is a text of the table becomes its translation;
//   - a line that is a text of the table with its conversions filled in
//     (%s, %d, %u, ...) becomes the translation with the same values in the
//     same order; a %s value is itself translated when it is a text of the
//     table (a field's name, "not set", why a file failed);
//   - a text that ends in ": " labels what follows it on the line, which is
//     kept as it is ("Calibration record not written: D:\Records");
//   - a line of such texts joined by ", " (the line under the chart) is
//     translated piece by piece;
//   - anything else (a device's line, a path, a name typed) is shown as it
//     is, and so is everything where the locale has no translation.
// An entry's value (SetCtrlVal on a string entry) is never translated.
//
// A new text: put it in the table with QT_TRANSLATE_NOOP and the context
// "QMGen2Texts" (lupdate finds it there), and its German into the .ts
// (scripts/translations.sh, then Qt Linguist or an editor); the test
// translation_tests fails while a text has no finished German, or while a
// translation lost a conversion of its source.
#pragma once

#include <string>

// lupdate reads the texts marked with this; the program uses the text
// itself. The same definition as Qt's, so that either may come first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// Makes the program's texts known to the toolkit, which finds the texts with
// conversions among what is shown by them. Call once before the first
// LoadPanel; the table must outlive every panel.
void SetUiTextTable(const char *const *texts, int count);

// What the toolkit shows for `text` (UTF-8, by the rules above), for a text
// that reaches the operator another way; the text itself where there is no
// translation.
std::string TranslatedUiText(const char *text);
