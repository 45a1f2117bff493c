// QMGen2Station.cpp - the Station Details panel and the station summary.
//
// Invariants: `fields` is the one table of the entries (control, item,
// name, kind) and `toggles` of the two-way choices; the panel, the checks,
// the saving and the audit trail all walk them.
// `shown` holds what each entry held right after the panel put the file's
// value in, so that "changed" means changed by the operator, whatever bytes
// the file holds (spaces around the value, text that is not UTF-8).
#include "console/QMGen2Station.h"

#include "calibration/CalibrationSteps.h"
#include "console/QMGen2RunProgress.h"
#include "console/QMGen2SessionLog.h"
#include "console/QMGen2_Station.h"
#include "genutil/GenUtil.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "records/StationAudit.h"
#include "testinfo/QMGen2TestInfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int QMGen2_StationPanelHandle = 0;

namespace {

const char stationResourceFile[] = "QMGen2_Station.uir";

// What an entry holds, and so how OK checks it.
enum FieldKind { FIELD_TEXT, FIELD_LOCATION, FIELD_DATE };

struct StationField {
    int control;
    int item;         // a numbered item, or QMGEN2_TEST_INFO_ITEM_COUNT + a station line
    const char *name; // as the settings file's key names it
    FieldKind kind;
};

constexpr int lineItem(int line) {
    return QMGEN2_TEST_INFO_ITEM_COUNT + line;
}

// In the panel's order; the location last, so that a location check never
// hides a simpler fault above it.
const StationField fields[] = {
    {STATION_OPERATOR_NAME, QMGEN2_TEST_INFO_OPERATOR_NAME, QMGEN2_TEXT_FIELD_OPERATOR_NAME, FIELD_TEXT},
    {STATION_PRODUCT_NAME, QMGEN2_TEST_INFO_PRODUCT_NAME, QMGEN2_TEXT_FIELD_PRODUCT_NAME, FIELD_TEXT},
    {STATION_PART_NUMBER, QMGEN2_TEST_INFO_PART_NUMBER, QMGEN2_TEXT_FIELD_PART_NUMBER, FIELD_TEXT},
    {STATION_REFERENCE_ID, lineItem(QMGEN2_TEST_INFO_LINE_REFERENCE_ID), QMGEN2_TEXT_FIELD_REFERENCE_ID,
     FIELD_TEXT},
    {STATION_REFERENCE_DUE, lineItem(QMGEN2_TEST_INFO_LINE_REFERENCE_DUE), QMGEN2_TEXT_FIELD_REFERENCE_DUE,
     FIELD_DATE},
    {STATION_CERTIFICATE_LOCATION, QMGEN2_TEST_INFO_CERTIFICATE_LOCATION, QMGEN2_TEXT_FIELD_LOCATION,
     FIELD_LOCATION},
};
constexpr int fieldCount = static_cast<int>(sizeof fields / sizeof fields[0]);
constexpr int locationField = fieldCount - 1;
constexpr int referenceField = 3;

// A choice between two values that a button switches; the settings file
// holds the line only for the one that is not the default.
struct StationToggle {
    int shownControl, buttonControl;
    int line;
    const char *name;    // the line's key, for the audit trail
    const char *onValue; // the line's value while on
    const char *offText, *onText;
};

const StationToggle toggles[] = {
    {STATION_APPROACH, STATION_APPROACH_CHANGE, QMGEN2_TEST_INFO_LINE_APPROACH, "Approach",
     QMGEN2_TEXT_APPROACH_QUICK, QMGEN2_TEXT_APPROACH_AS_SPECIFIED, QMGEN2_TEXT_APPROACH_QUICK},
    {STATION_SERIAL_REQUIRED, STATION_SERIAL_CHANGE, QMGEN2_TEST_INFO_LINE_SERIAL_REQUIRED,
     "Serial Number Required", QMGEN2_TEST_INFO_YES, QMGEN2_TEXT_SERIAL_IS_OPTIONAL,
     QMGEN2_TEXT_SERIAL_IS_REQUIRED},
    {STATION_OVERDUE, STATION_OVERDUE_CHANGE, QMGEN2_TEST_INFO_LINE_OVERDUE_ALLOWED,
     "Overdue Reference Allowed", QMGEN2_TEST_INFO_YES, QMGEN2_TEXT_OVERDUE_REFUSED,
     QMGEN2_TEXT_OVERDUE_ALLOWED},
};
constexpr int toggleCount = static_cast<int>(sizeof toggles / sizeof toggles[0]);

// A settings text value is shorter than its line; an entry read into more
// room than that shows a value that is too long as too long.
constexpr int valueSize = QMGEN2_TEST_INFO_LINE_SIZE;
constexpr int entrySize = 2 * valueSize;

char shown[fieldCount][entrySize];
bool calibrating = false;
// Each toggle: as the file held it when the panel opened, and as chosen now.
bool toggleShown[toggleCount] = {};
bool toggleOn[toggleCount] = {};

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

// The value that the settings file holds for `item`, trimmed.
void ReadSetting(int item, char *to, int size) {
    if (item >= QMGEN2_TEST_INFO_ITEM_COUNT)
        QMGEN2_Test_Info_GetLineText(item - QMGEN2_TEST_INFO_ITEM_COUNT, to, size);
    else
        QMGEN2_Test_Info_GetTrimmedText(item, to, size);
}

int ValueMax(int item) {
    return item >= QMGEN2_TEST_INFO_ITEM_COUNT
               ? QMGEN2_Test_Info_LineValueMax(item - QMGEN2_TEST_INFO_ITEM_COUNT)
               : QMGEN2_Test_Info_TextValueMax(item);
}

// The settings module finds an item by the first occurrence of its key: a
// value holding any key would later be taken for that item's line.
const char *KeyInValue(const char *value) {
    for (int item = 0; item < QMGEN2_TEST_INFO_ITEM_COUNT; item++) {
        const char *key = QMGEN2_Test_Info_SaveKey(item);
        if (std::strstr(value, key) != nullptr)
            return key;
    }
    for (int line = 0; line < QMGEN2_TEST_INFO_LINE_COUNT; line++) {
        const char *key = QMGEN2_Test_Info_LineKey(line);
        if (std::strstr(value, key) != nullptr)
            return key;
    }
    return nullptr;
}

// Writes the reason into `message` and returns false when `value` may not
// be saved as `field`.
bool ValueAcceptable(const StationField &field, const char *value, char (&message)[entrySize]) {
    const int longest = ValueMax(field.item);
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
    if (value[0] == '\0' || field.kind == FIELD_TEXT)
        return true;
    if (field.kind == FIELD_DATE) {
        if (GEN_UTIL_ParseIsoDate(value, nullptr) == 1)
            return true;
        std::snprintf(message, sizeof message, "%s", QMGEN2_TEXT_STATION_BAD_DATE);
        return false;
    }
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

const char *ToggleValue(const StationToggle &toggle, bool on) {
    return on ? toggle.onValue : "";
}

void ShowToggle(int i) {
    SetCtrlVal(QMGen2_StationPanelHandle, toggles[i].shownControl,
               toggleOn[i] ? toggles[i].onText : toggles[i].offText);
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

// Every change of one OK: the settings file's new values, and what the
// audit trail enters for each (the old value as file text).
struct StationSave {
    QMGen2TestInfoChange changes[fieldCount + toggleCount];
    QMGen2TestInfoChange undo[fieldCount + toggleCount];
    StationAuditChange audit[fieldCount + toggleCount];
    char oldText[fieldCount][entrySize];
    char oldBytes[fieldCount][valueSize]; // as the file holds them, for the undo
    int count = 0;
};

// The bytes of `item`'s value as the file holds them (spaces around it
// included), so that an undo gives the file back as it was.
void ReadFileValue(int item, char *to, int size) {
    const char *value = nullptr;
    if (item < QMGEN2_TEST_INFO_ITEM_COUNT && QMGEN2_Test_Info_GetItemValue(item, nullptr, &value) == 1 &&
        value != nullptr)
        std::snprintf(to, static_cast<size_t>(size), "%s", value);
    else
        ReadSetting(item, to, size);
}

// Enters `save` in the audit trail of the records folders that it concerns:
// the location named after it, and the one before when it moved (so that
// each folder's trail tells where the records went). True when every folder
// took it, or none is set; else the folder and why in `message`.
bool EnterInAuditTrail(const StationSave &save, const char *before, const char *after,
                       char (&message)[entrySize], std::string &why) {
    const char *folders[2] = {after, std::strcmp(before, after) != 0 ? before : ""};
    for (const char *folder : folders) {
        // A folder left behind that is gone (a share no longer there) keeps no trail.
        if (folder[0] == '\0' ||
            (folder == before && folder != after && DirectoryStatus(folder) != DIR_WRITABLE))
            continue;
        if (StationAudit_Append(folder, save.audit, save.count, why) != 1) {
            std::snprintf(message, sizeof message, "%s", folder);
            return false;
        }
    }
    return true;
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
        ReadSetting(fields[i].item, value, sizeof value);
        SetCtrlVal(handle, fields[i].control, value);
        ReadEntry(fields[i], shown[i]);
        TrimSpacesAndTabs(shown[i]);
        // Such a value is not saved again unless the operator changes it.
        if (notice[0] == '\0' && GEN_UTIL_CheckFileText(value) == GEN_UTIL_TEXT_NOT_UTF8)
            std::snprintf(notice, sizeof notice, QMGEN2_TEXT_STATION_FILE_NOT_UTF8, fields[i].name);
    }
    for (int i = 0; i < toggleCount; i++) {
        char value[valueSize];
        QMGEN2_Test_Info_GetLineText(toggles[i].line, value, sizeof value);
        toggleShown[i] = toggleOn[i] = std::strcmp(value, toggles[i].onValue) == 0;
        ShowToggle(i);
    }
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
    char values[4][valueSize];
    const int items[4] = {QMGEN2_TEST_INFO_OPERATOR_NAME, QMGEN2_TEST_INFO_PRODUCT_NAME,
                          QMGEN2_TEST_INFO_PART_NUMBER, QMGEN2_TEST_INFO_CERTIFICATE_LOCATION};
    for (int i = 0; i < 4; i++)
        QMGEN2_Test_Info_GetTrimmedText(items[i], values[i], sizeof values[i]);
    const char *operatorName = values[0][0] != '\0' ? values[0] : QMGEN2_TEXT_SUMMARY_NOT_SET;
    const char *productName = values[1][0] != '\0' ? values[1] : QMGEN2_TEXT_SUMMARY_NOT_SET;
    const char *partNumber = values[2][0] != '\0' ? values[2] : QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER;
    char records[valueSize + sizeof QMGEN2_TEXT_SUMMARY_RECORDS];
    if (values[3][0] != '\0')
        std::snprintf(records, sizeof records, QMGEN2_TEXT_SUMMARY_RECORDS, values[3]);
    else
        std::snprintf(records, sizeof records, "%s", QMGEN2_TEXT_SUMMARY_RECORDS_OFF);
    // The reference meter, and whether it is overdue today.
    char meter[valueSize], due[valueSize];
    QMGEN2_Test_Info_GetLineText(QMGEN2_TEST_INFO_LINE_REFERENCE_ID, meter, sizeof meter);
    QMGEN2_Test_Info_GetLineText(QMGEN2_TEST_INFO_LINE_REFERENCE_DUE, due, sizeof due);
    long dueDay = 0;
    const bool dated = GEN_UTIL_ParseIsoDate(due, &dueDay) == 1;
    const std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    const long today =
        local != nullptr ? (local->tm_year + 1900L) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday : 0;
    char summary[sizeof QMGEN2_TEXT_SUMMARY_REFERENCE_OVERDUE + 6 * valueSize +
                 sizeof QMGEN2_TEXT_SUMMARY_RECORDS];
    if (meter[0] == '\0')
        std::snprintf(summary, sizeof summary, QMGEN2_TEXT_SUMMARY, operatorName, productName, partNumber,
                      records);
    else
        std::snprintf(summary, sizeof summary,
                      dated && today > dueDay ? QMGEN2_TEXT_SUMMARY_REFERENCE_OVERDUE
                                              : QMGEN2_TEXT_SUMMARY_REFERENCE,
                      operatorName, productName, partNumber, records, meter,
                      dated ? due : QMGEN2_TEXT_SUMMARY_NO_DUE_DATE);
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
    static StationSave save;
    save = StationSave{};
    char message[entrySize];
    // Every changed value is checked before the first one is saved.
    for (int i = 0; i < fieldCount; i++) {
        ReadEntry(fields[i], values[i]);
        TrimSpacesAndTabs(values[i]);
        if (std::strcmp(values[i], shown[i]) == 0)
            continue;
        if (!ValueAcceptable(fields[i], values[i], message)) {
            ShowPanelMessage(message);
            return 0;
        }
        GEN_UTIL_CopyAsFileText(save.oldText[i], entrySize, shown[i], 0);
        save.changes[save.count] = {fields[i].item, 0, values[i]};
        ReadFileValue(fields[i].item, save.oldBytes[i], valueSize);
        save.undo[save.count] = {fields[i].item, 0, save.oldBytes[i]};
        save.audit[save.count] = {fields[i].name, save.oldText[i], values[i]};
        save.count++;
    }
    // A due date belongs to a meter.
    if (values[referenceField + 1][0] != '\0' && values[referenceField][0] == '\0') {
        ShowPanelMessage(QMGEN2_TEXT_STATION_DATE_WITHOUT_METER);
        return 0;
    }
    for (int i = 0; i < toggleCount; i++) {
        if (toggleOn[i] == toggleShown[i])
            continue;
        const int item = lineItem(toggles[i].line);
        save.changes[save.count] = {item, 0, ToggleValue(toggles[i], toggleOn[i])};
        save.undo[save.count] = {item, 0, ToggleValue(toggles[i], toggleShown[i])};
        save.audit[save.count] = {toggles[i].name, ToggleValue(toggles[i], toggleShown[i]),
                                  ToggleValue(toggles[i], toggleOn[i])};
        save.count++;
    }
    if (save.count > 0) {
        if (QMGEN2_Test_Info_SaveStationValues(save.changes, save.count) != 1) {
            TellSaveFailure(message);
            ShowPanelMessage(message);
            return 0;
        }
        // A change that leaves no trace is not kept: the file goes back.
        char folder[entrySize];
        std::string why;
        if (!EnterInAuditTrail(save, shown[locationField], values[locationField], folder, why)) {
            const bool undone = QMGEN2_Test_Info_SaveStationValues(save.undo, save.count) == 1;
            static char told[3 * entrySize];
            std::snprintf(told, sizeof told,
                          undone ? QMGEN2_TEXT_STATION_AUDIT_FAILED : QMGEN2_TEXT_STATION_AUDIT_NOT_UNDONE,
                          folder, undone ? why.c_str() : FileFailureText().c_str());
            ShowPanelMessage(told);
            return 0;
        }
    }
    QMGen2_CloseStationPanel();
    QMGen2_ShowStationSummary();
    QMGen2RunProgress_ShowApproach();
    return 0;
}

int Station_ChangeCallBack(int, int control, int event, void *, int, int) {
    if (event != EVENT_COMMIT || QMGen2_StationPanelHandle <= 0)
        return 0;
    for (int i = 0; i < toggleCount; i++)
        if (toggles[i].buttonControl == control) {
            toggleOn[i] = !toggleOn[i];
            ShowToggle(i);
        }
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
    const StationField &location = fields[locationField];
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

int SerialNumberCallBack(int, int, int event, void *, int, int) {
    // While a calibration runs, its messages stand; the run took its number when it began.
    if (event != EVENT_COMMIT || calibrating)
        return 0;
    char serial[QMGEN2_SERIAL_NUMBER_MAX + 1];
    const int entered = ReadSerialNumberEntry(serial);
    if (entered == 0)
        return 0;
    char text[sizeof QMGEN2_TEXT_SERIAL_TAKEN + sizeof QMGEN2_TEXT_SERIAL_INVALID + QMGEN2_SERIAL_NUMBER_MAX];
    if (entered > 0)
        std::snprintf(text, sizeof text, QMGEN2_TEXT_SERIAL_TAKEN, serial);
    else
        std::snprintf(text, sizeof text, QMGEN2_TEXT_SERIAL_INVALID, QMGEN2_SERIAL_NUMBER_MAX);
    DisplayStatusMessage(text);
    return 0;
}
