// QMGen2State.cpp - the program-wide state, its writers and the message box.
#include "programstate/QMGen2State.h"

#include "platform/ui.h"
#include "programstate/QMGen2Texts.h"

#include <cstring>
#include <string>

namespace {

// The writable flags stay in this unnamed namespace. The header exposes them as const references,
// so other files read the live value but change it only through the request and clear functions.
int quitRequest = 0;
int stopRequest = 0;

struct Indicator {
    int control;
    int blinking;
    int colour;
};
// Indexed by QMGen2Indicator, so the entries must keep the enum's order: blank at 0, solution at
// 1.
Indicator indicators[] = {
    {PANEL_BLANK_CAL_LED, 0, VAL_WHITE},
    {PANEL_SOLUTION_CAL_LED, 0, VAL_WHITE},
};

} // namespace

int QMGen2_PanelHandle = 0;
int QMGen2_MenuBarHandle = 0;
const int &QMGen2_QuitRequest = quitRequest;
const int &QMGen2_StopRequest = stopRequest;
int QMGen2_DeviceConnected = 0;
uint32_t systemSecondCount = 0;

// Bound to the array elements themselves, so a change by the setter or a blink tick shows here at
// once.
const int &QMGen2_BlankCalLedBlinking = indicators[QMGEN2_INDICATOR_BLANK].blinking;
const int &QMGen2_BlankCalLedColor = indicators[QMGEN2_INDICATOR_BLANK].colour;
const int &QMGen2_SolutionCalLedBlinking = indicators[QMGEN2_INDICATOR_SOLUTION].blinking;
const int &QMGen2_SolutionCalLedColor = indicators[QMGEN2_INDICATOR_SOLUTION].colour;

// Room for 37 bytes: nine characters of up to four bytes each, plus the NUL.
char QMGen2_FirmwareVersionStr[QMGEN2_FIRMWARE_VERSION_SIZE] = "";
const char QMGen2_SoftwareVersionStr[] = QMG2_SOFTWARE_VERSION;
char QMGen2_MessageText[QMGEN2_MESSAGE_TEXT_SIZE] = "";

uint32_t QMGen2_Seconds(void) {
    return systemSecondCount;
}

int QMGen2_StopRequested(void) {
    return stopRequest;
}

int QMGen2_QuitRequested(void) {
    return quitRequest;
}

void QMGen2_RequestQuit(void) {
    quitRequest = 1;
}

void QMGen2_ClearQuitRequest(void) {
    quitRequest = 0;
}

void QMGen2_RequestStop(void) {
    stopRequest = 1;
}

void QMGen2_ClearStopRequest(void) {
    stopRequest = 0;
}

void QMGen2_SetIndicator(QMGen2Indicator which, int blinking, int colour) {
    Indicator &indicator = indicators[which];
    indicator.blinking = blinking;
    indicator.colour = colour;
    SetCtrlAttribute(QMGen2_PanelHandle, indicator.control, ATTR_ON_COLOR, colour);
}

void QMGen2_ResetIndicators(void) {
    QMGen2_SetIndicator(QMGEN2_INDICATOR_BLANK, 0, VAL_WHITE);
    QMGen2_SetIndicator(QMGEN2_INDICATOR_SOLUTION, 0, VAL_WHITE);
}

void QMGen2_BlinkIndicators(void) {
    for (Indicator &indicator : indicators) {
        if (indicator.blinking != 1)
            continue;
        // A colour other than white turns white first, then alternates: red, white, green, white.
        indicator.colour = indicator.colour == VAL_WHITE ? VAL_GREEN : VAL_WHITE;
        SetCtrlAttribute(QMGen2_PanelHandle, indicator.control, ATTR_ON_COLOR, indicator.colour);
    }
}

const char *QMGen2_WhatToDo(const char *text) {
    if (text == nullptr)
        return nullptr;
    // Compares contents with the untranslated source texts, so a copy in a buffer matches, but a
    // translated text or one with anything appended does not.
    for (const QMGen2WhatToDo &entry : QMGEN2_WHAT_TO_DO)
        if (std::strcmp(entry.text, text) == 0)
            return entry.hint;
    return nullptr;
}

void DisplayStatusMessageAndWhatToDo(const char *text, const char *whatToDo) {
    // A count of -1 deletes through the last line. This must come first because SetCtrlVal appends
    // to a text box.
    DeleteTextBoxLines(QMGen2_PanelHandle, PANEL_MESSAGES, 0, -1);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, text);
    if (whatToDo == nullptr || whatToDo[0] == '\0')
        return;
    const char lineBreak[] = "\n";
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, lineBreak);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, whatToDo);
}

void DisplayStatusMessage(const char *text) {
    DisplayStatusMessageAndWhatToDo(text, QMGen2_WhatToDo(text));
}

int QMGen2_MessagePopup(const char *title, const char *text) {
    const char *whatToDo = QMGen2_WhatToDo(text);
    if (whatToDo == nullptr)
        return MessagePopup(title, text);
    // Reached only after a table match, so text is not null here. The string must live until the
    // popup returns, as c_str() points into it.
    const std::string both = std::string(text) + "\n" + whatToDo;
    return MessagePopup(title, both.c_str());
}
