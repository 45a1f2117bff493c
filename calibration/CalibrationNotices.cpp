// CalibrationNotices.cpp - the notices that the console installed.
#include "calibration/CalibrationNotices.h"

namespace calibration {

namespace {

// Each pointer starts null, so the functions below test theirs before calling it.
Notices installed;

} // namespace

void InstallNotices(const Notices &notices) {
    // Replaces the whole set: a notice left null here goes silent even if the set installed before
    // had one.
    installed = notices;
}

void ShowControls(RunControls state) {
    if (installed.controls != nullptr)
        installed.controls(state);
}

void ShowMessage(const char *text) {
    if (installed.message != nullptr)
        installed.message(text);
}

void AppendMessage(const char *text) {
    if (installed.append != nullptr)
        installed.append(text);
}

void ShowPopup(const char *title, const char *text) {
    if (installed.popup != nullptr)
        installed.popup(title, text);
}

} // namespace calibration
