// LocalePaper.h - the paper size of the user's locale, for the documents
// (DocumentQt.cpp). The system keeps it in its own way: LocalePaperLinux.cpp
// and LocalePaperWindows.cpp, one of them in a build.
#pragma once

#include <QLocale>

// Whether the locale's custom is Letter paper (else A4).
bool LocalePaperIsLetter();

// Whether the custom of territory `t` is Letter paper (LocalePaper.cpp):
// the answer when the system keeps no paper size.
bool LetterTerritory(QLocale::Territory t);
