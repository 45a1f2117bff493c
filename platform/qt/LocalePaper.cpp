// LocalePaper.cpp - the territories whose custom is Letter paper (LocalePaper.h).
#include "LocalePaper.h"

// Decides Letter or A4 from a fixed list of territories, without looking at the system's settings,
// so the same territory gives the same answer on both platforms.
bool LetterTerritory(QLocale::Territory t) {
    // Whatever is not listed counts as A4, including QLocale::AnyTerritory, which the C locale
    // reports.
    switch (t) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::CostaRica:
    case QLocale::Guatemala:
    case QLocale::ElSalvador:
    case QLocale::Nicaragua:
    case QLocale::Panama:
    case QLocale::DominicanRepublic:
    case QLocale::Belize:
        return true;
    default:
        return false;
    }
}
