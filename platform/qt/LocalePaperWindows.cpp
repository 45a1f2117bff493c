// LocalePaperWindows.cpp - the paper size of the user's locale on Windows
// (LocalePaper.h): the regional settings' paper, else the territory's.
#include "LocalePaper.h"

#include <cwchar>

#include <windows.h>

bool LocalePaperIsLetter() {
    wchar_t value[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 8) > 0)
        return std::wcscmp(value, L"1") == 0;
    return LetterTerritory(QLocale::system().territory());
}
