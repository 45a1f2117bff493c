// QMGen2Station.cpp - the Station Details panel and the station summary.
//
// Invariants: `fields` is the one table of the four values (control, item,
// name); the panel, the checks, the saving and the summary all walk it.
// `shown` holds what each entry held right after the panel put the file's
// value in, so that "changed" means changed by the operator, whatever bytes
// the file holds (spaces around the value, text that is not UTF-8).
#include "console/QMGen2Station.h"

#include "console/QMGen2RunProgress.h"
#include "console/QMGen2SessionLog.h"
#include "console/QMGen2_Station.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdio>
#include <cstring>

int QMGen2_StationPanelHandle = 0;

namespace {

const char stationResourceFile[] = "QMGen2_Station.uir";

struct StationField {
    int control;
    int item;
    const char *name; // as the settings file's key names it
};

// In the panel's order; the location last, so that a location check never
// hides a simpler fault above it.
const StationField fields[] = {
    {STATION_OPERATOR_NAME, QMGEN2_TEST_INFO_OPERATOR_NAME, QMGEN2_TEXT_FIELD_OPERATOR_NAME},
    {STATION_PRODUCT_NAME, QMGEN2_TEST_INFO_PRODUCT_NAME, QMGEN2_TEXT_FIELD_PRODUCT_NAME},
    {STATION_PART_NUMBER, QMGEN2_TEST_INFO_PART_NUMBER, QMGEN2_TEXT_FIELD_PART_NUMBER},
    {STATION_CERTIFICATE_LOCATION, QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, QMGEN2_TEXT_FIELD_LOCATION},
};
constexpr int fieldCount = static_cast<int>(sizeof fields / sizeof fields[0]);

// A settings text value is shorter than its line; an entry read into more
// room than that shows a value that is too long as too long.
constexpr int valueSize = QMGEN2_TEST_INFO_LINE_SIZE;
constexpr int entrySize = 2 * valueSize;

char shown[fieldCount][entrySize];
bool calibrating = false;
// The approach: as the file held it when the panel opened, and as chosen now.
bool approachQuickShown = false;
bool approachQuick = false;

void TrimSpacesAndTabs(char *text) {
    const size_t lead = std::strspn(text, " \t");
    size_t length = std::strlen(text + lead);
    std::memmove(text, text + lead, length + 1);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        text[--length] = '\0';
}

void ShowPanelMessage(const char *text) {
    SetCtrlVal(QMGen2_StationPanelHandle, STATION_MESSAGE, text);
}

// The entry's text as it stands.
void ReadEntry(const StationField &field, char (&text)[entrySize]) {
    if (GetCtrlVal(QMGen2_StationPanelHandle, field.control, text, entrySize) < 0)
        text[0] = '\0';
}

// The settings module finds an item by the first occurrence of its key: a
// value holding any key would later be taken for that item's line.
const char *KeyInValue(const char *value) {
    for (int item = 0; item < QMGEN2_TEST_INFO_ITEM_COUNT; item++) {
        const char *key = QMGEN2_Test_Info_SaveKey(item);
        if (std::strstr(value, key) != nullptr)
            return key;
    }
    return std::strstr(value, QMGEN2_TEST_INFO_APPROACH_KEY) != nullptr ? QMGEN2_TEST_INFO_APPROACH_KEY
                                                                        : nullptr;
}

// Writes the reason into `message` and returns false when `value` may not
// be saved as `field`.
bool ValueAcceptable(const StationField &field, const char *value, char (&message)[entrySize]) {
    const int longest = QMGEN2_Test_Info_TextValueMax(field.item);
    switch (GEN_UTIL_CheckFileText(value)) {
    case GEN_UTIL_TEXT_OK:
        break;
    case GEN_UTIL_TEXT_LINE_BREAK:
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_LINE_BREAK, field.name);
        return false;
    case GEN_UTIL_TEXT_NOT_UTF8:
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_NOT_UTF8, field.name);
        return false;
    default:
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_CONTROL, field.name);
        return false;
    }
    if (std::strlen(value) > static_cast<size_t>(longest)) {
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_TOO_LONG, field.name, longest);
        return false;
    }
    if (const char *key = KeyInValue(value)) {
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_KEY, field.name, key);
        return false;
    }
    if (field.item != QMGEN2_TEST_INFO_CERTIFICATE_LOCATION || value[0] == '\0')
        return true;
    switch (DirectoryStatus(value)) {
    case DIR_WRITABLE:
        return true;
    case DIR_MISSING:
        std::snprintf(message, sizeof message, "%s", QMGEN2_TEXT_STATION_NO_FOLDER);
        return false;
    case DIR_NOT_A_DIRECTORY:
        std::snprintf(message, sizeof message, "%s", QMGEN2_TEXT_STATION_NOT_FOLDER);
        return false;
    default:
        std::snprintf(message, sizeof message, "%s", QMGEN2_TEXT_STATION_READ_ONLY);
        return false;
    }
}

// Why the last save failed, into `message`.
void TellSaveFailure(char (&message)[entrySize]) {
    const QMGen2TestInfoSaveResult result = QMGEN2_Test_Info_LastSave();
    if (result.reason == QMGEN2_TEST_INFO_SAVE_TOO_LARGE)
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_FILE_FULL,
                      static_cast<int>(result.bytesLeft), static_cast<int>(result.bytesNeeded));
    else
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_SAVE_FAILED, FileFailureText().c_str());
    QMGen2Log_Error(message);
}

// Saves the changed values together, all or none; false with the reason in
// `message` when the file did not take them.
bool SaveValues(const QMGen2TestInfoChange *changes, int count, char (&message)[entrySize]) {
    if (count == 0 || QMGEN2_Test_Info_SaveItemValues(changes, count) == 1)
        return true;
    TellSaveFailure(message);
    return false;
}

void ShowApproach(void) {
    SetCtrlVal(QMGen2_StationPanelHandle, STATION_APPROACH,
               approachQuick ? QMGEN2_TEXT_APPROACH_QUICK : QMGEN2_TEXT_APPROACH_AS_SPECIFIED);
}

void SetCalibrating(bool running) {
    calibrating = running;
    const int dimmed = running ? 1 : 0;
    SetMenuBarAttribute(QMGen2_MenuBarHandle, MENUBAR_STATION_DETAILS, ATTR_DIMMED, dimmed);
    if (QMGen2_StationPanelHandle <= 0)
        return;
    SetInputMode(QMGen2_StationPanelHandle, STATION_OK, running ? INPUT_DIMMED : INPUT_ENABLED);
    ShowPanelMessage(running ? QMGEN2_TEXT_STATION_CALIBRATING : "");
}

} // namespace

int QMGen2StationMain(void) {
    if (QMGen2_StationPanelHandle > 0) {
        DisplayPanel(QMGen2_StationPanelHandle);
        return 0;
    }
    const int handle =
        LoadPanel(QMGen2_PanelHandle, stationResourceFile, STATION); // a dialog of the main window
    if (handle < 0)
        return -1;
    QMGen2_StationPanelHandle = handle;
    SetPanelAttribute(handle, ATTR_CLOSE_CTRL, STATION_CANCEL);
    char notice[entrySize] = "";
    for (int i = 0; i < fieldCount; i++) {
        char value[valueSize];
        QMGEN2_Test_Info_GetTrimmedText(fields[i].item, value, sizeof value);
        SetCtrlVal(handle, fields[i].control, value);
        ReadEntry(fields[i], shown[i]);
        TrimSpacesAndTabs(shown[i]);
        // Such a value is not saved again unless the operator changes it.
        if (notice[0] == '\0' && GEN_UTIL_CheckFileText(value) == GEN_UTIL_TEXT_NOT_UTF8)
            std::snprintf(notice, sizeof notice, QMGEN2_TEXT_STATION_FILE_NOT_UTF8, fields[i].name);
    }
    approachQuickShown = approachQuick = QMGEN2_Test_Info_GetApproachQuick() == 1;
    ShowApproach();
    ShowPanelMessage(notice);
    if (calibrating)
        SetCalibrating(true);
    DisplayPanel(handle);
    return 0;
}

void QMGen2_CloseStationPanel(void) {
    if (QMGen2_StationPanelHandle > 0)
        DiscardPanel(QMGen2_StationPanelHandle);
    QMGen2_StationPanelHandle = 0;
}

void QMGen2_StationStartUp(void) {
    calibrating = false;
    QMGen2_ShowStationSummary();
}

void QMGen2_ShowStationSummary(void) {
    char values[fieldCount][valueSize];
    for (int i = 0; i < fieldCount; i++)
        QMGEN2_Test_Info_GetTrimmedText(fields[i].item, values[i], sizeof values[i]);
    const char *operatorName = values[0][0] != '\0' ? values[0] : QMGEN2_TEXT_SUMMARY_NOT_SET;
    const char *productName = values[1][0] != '\0' ? values[1] : QMGEN2_TEXT_SUMMARY_NOT_SET;
    const char *partNumber = values[2][0] != '\0' ? values[2] : QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER;
    char records[valueSize + sizeof QMGEN2_TEXT_SUMMARY_RECORDS];
    if (values[3][0] != '\0')
        std::snprintf(records, sizeof records, QMGEN2_TEXT_SUMMARY_RECORDS, values[3]);
    else
        std::snprintf(records, sizeof records, "%s", QMGEN2_TEXT_SUMMARY_RECORDS_OFF);
    char summary[sizeof QMGEN2_TEXT_SUMMARY + fieldCount * valueSize + sizeof QMGEN2_TEXT_SUMMARY_RECORDS];
    std::snprintf(summary, sizeof summary, QMGEN2_TEXT_SUMMARY, operatorName, productName, partNumber,
                  records);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_STATION_SUMMARY, summary);
}

void QMGen2Station_OnCalibrationEvent(const CalibrationEvent &event) {
    if (event.kind == CAL_EVENT_BEGIN)
        SetCalibrating(true);
    else if (event.kind == CAL_EVENT_END)
        SetCalibrating(false);
}

void MenuStationDetailsCallBack(int, int, void *, int) {
    QMGen2StationMain();
}

int Station_OkCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || QMGen2_StationPanelHandle <= 0 || calibrating)
        return 0;
    static char values[fieldCount][entrySize];
    bool changed[fieldCount] = {};
    char message[entrySize];
    // Every changed value is checked before the first one is saved.
    for (int i = 0; i < fieldCount; i++) {
        ReadEntry(fields[i], values[i]);
        TrimSpacesAndTabs(values[i]);
        changed[i] = std::strcmp(values[i], shown[i]) != 0;
        if (changed[i] && !ValueAcceptable(fields[i], values[i], message)) {
            ShowPanelMessage(message);
            return 0;
        }
    }
    QMGen2TestInfoChange changes[fieldCount];
    int count = 0;
    for (int i = 0; i < fieldCount; i++)
        if (changed[i])
            changes[count++] = {fields[i].item, 0, values[i]};
    if (!SaveValues(changes, count, message)) {
        ShowPanelMessage(message);
        return 0;
    }
    if (approachQuick != approachQuickShown) {
        if (QMGEN2_Test_Info_SaveApproachQuick(approachQuick ? 1 : 0) != 1) {
            TellSaveFailure(message);
            ShowPanelMessage(message);
            return 0;
        }
        approachQuickShown = approachQuick;
    }
    QMGen2_CloseStationPanel();
    QMGen2_ShowStationSummary();
    QMGen2RunProgress_ShowApproach();
    return 0;
}

int Station_ApproachCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || QMGen2_StationPanelHandle <= 0)
        return 0;
    approachQuick = !approachQuick;
    ShowApproach();
    return 0;
}

int Station_CancelCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT)
        QMGen2_CloseStationPanel();
    return 0;
}

int Station_BrowseCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT || QMGen2_StationPanelHandle <= 0)
        return 0;
    const StationField &location = fields[fieldCount - 1];
    char entered[entrySize];
    ReadEntry(location, entered);
    TrimSpacesAndTabs(entered);
    const int status = DirectoryStatus(entered);
    const char *start = status == DIR_WRITABLE || status == DIR_NOT_WRITABLE ? entered : "";
    const int longest = QMGEN2_Test_Info_TextValueMax(location.item);
    char chosen[valueSize];
    const int result = DirSelectPopup(start, QMGEN2_TEXT_STATION_CHOOSER_TITLE, chosen, longest + 1);
    // The operator may have closed the panel (QUIT) while the chooser was up.
    if (QMGen2_StationPanelHandle <= 0)
        return 0;
    if (result == 1) {
        SetCtrlVal(QMGen2_StationPanelHandle, location.control, chosen);
        ShowPanelMessage("");
    } else if (result < 0) {
        char message[entrySize];
        std::snprintf(message, sizeof message, QMGEN2_TEXT_STATION_CHOOSER_FAILED, longest);
        ShowPanelMessage(message);
    }
    return 0;
}
