// QMGen2State.cpp - the program-wide state and the message box.
#include "programstate/QMGen2State.h"

#include "platform/ui.h"

int QMGen2_PanelHandle = 0;
int QMGen2_MenuBarHandle = 0;
int QMGen2_QuitRequest = 0;
int QMGen2_StopRequest = 0;
int QMGen2_DeviceConnected = 0;
uint32_t systemSecondCount = 0;

int QMGen2_BlankCalLedBlinking = 0;
int QMGen2_BlankCalLedColor = VAL_WHITE;
int QMGen2_SolutionCalLedBlinking = 0;
int QMGen2_SolutionCalLedColor = VAL_WHITE;

char QMGen2_FirmwareVersionStr[QMGEN2_FIRMWARE_VERSION_SIZE] = "";
const char QMGen2_SoftwareVersionStr[] = "1.40";
char QMGen2_MessageText[QMGEN2_MESSAGE_TEXT_SIZE] = "";

void DisplayStatusMessage(const char *text) {
    DeleteTextBoxLines(QMGen2_PanelHandle, PANEL_MESSAGES, 0, -1);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, text);
}
