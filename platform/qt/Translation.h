// Translation.h - the toolkit's side of platform/translation.h: the
// translation for the system's locale, and what a shown text becomes in it.
#pragma once

class QLocale;
class QString;

// Loads and installs the program's translation for `locale` from `folder`
// (quillmere-gen2_<language>.qm), and Qt's own (qtbase_<language>.qm, from
// Qt's translations or `folder`) for the texts of Qt's dialogs. The first of
// the locale's languages that is English, or that has a translation, decides:
// a user who prefers English before German reads English. Returns true when
// a translation of the program's texts is in place; false leaves every text
// as it is. Replaces what an earlier call installed.
bool Translation_Install(const QLocale &locale, const QString &folder);

// The program's translations for the system's locale, from where they are
// installed relative to the program (and in the build tree so).
void Translation_InstallForSystem();

// `text` as the operator reads it: line by line, by the rules of
// platform/translation.h. `text` itself while no translation is installed.
QString Translation_Shown(const QString &text);

// A string of a panel resource (not marked notr), in its form's context
// (the resource's <class>) and with its disambiguation (the comment
// attribute), as lupdate extracts it.
QString Translation_PanelText(const QString &formClass, const QString &text, const QString &comment);
