// LocalePaperLinux.cpp - the paper size of the user's locale on Linux
// (LocalePaper.h): LC_PAPER as the GNU C library keeps it, else by the
// territory of the locale's name (LC_ALL, LC_PAPER, LANG, as POSIX orders
// them).
#include "LocalePaper.h"

#include <QString>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

bool LocalePaperIsLetter() {
    const char *category = std::setlocale(LC_PAPER, "");
    if (category != nullptr && std::strcmp(category, "C") != 0 && std::strcmp(category, "POSIX") != 0 &&
        std::strncmp(category, "C.", 2) != 0) {
        union {
            const char *string;
            unsigned int word;
        } height;
        height.string = nl_langinfo(_NL_PAPER_HEIGHT);
        return height.word == 279; // mm; A4 is 297
    }
    for (const char *variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char *name = std::getenv(variable);
        if (name != nullptr && *name != '\0') {
            const QString locale = QString::fromLocal8Bit(name).section(QLatin1Char('.'), 0, 0);
            return LetterTerritory(QLocale(locale).territory());
        }
    }
    return false;
}
