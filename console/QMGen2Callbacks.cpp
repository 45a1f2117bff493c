// QMGen2Callbacks.cpp - the one table that binds the resources' callback
// names to the program's functions. A name missing here makes LoadPanel fail,
// so a new control with a callback needs its row.
#include "console/QMGen2Callbacks.h"

#include "calibration/QMGen2Calibration.h"
#include "console/QMGen2About.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Help.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2SessionLog.h"
#include "console/QMGen2Station.h"

namespace {

// Maps callback names, as strings, to the functions that handle them, and hands the table out
// through QMGen2_CallbackTable. Each row fills one of two function slots and leaves the other
// null: the first takes control callbacks, which get an event and return int, the second takes
// menu callbacks, which return nothing. The compiler does not compare the strings with the
// resources, so renaming a function must leave its string as the resource spells it.
const UiCallbackEntry callbackTable[] = {
    {"DisconnectDeviceButtonCallback", DisconnectDeviceButtonCallback, nullptr},
    {"ConnectToDeviceButtonCallback", ConnectToDeviceButtonCallback, nullptr},
    {"QuitCallback", QuitCallback, nullptr},
    {"DoBlankCalibrationButtonCallBack", DoBlankCalibrationButtonCallBack, nullptr},
    {"DoSolutionCalibrationButtonCallBack", DoSolutionCalibrationButtonCallBack, nullptr},
    {"StopCalibrationButtonCallBack", StopCalibrationButtonCallBack, nullptr},
    {"SecondTimerCallback", SecondTimerCallback, nullptr},
    {"About_QuitCallBack", About_QuitCallBack, nullptr},
    {"MenuQuickStartGuideCallBack", nullptr, MenuQuickStartGuideCallBack},
    {"MenuSoftwareManualCallBack", nullptr, MenuSoftwareManualCallBack},
    {"MenuVerifyRecordsCallBack", nullptr, MenuVerifyRecordsCallBack},
    {"MenuWritePendingRecordsCallBack", nullptr, MenuWritePendingRecordsCallBack},
    {"MenuAboutCallBack", nullptr, MenuAboutCallBack},
    {"MenuStationDetailsCallBack", nullptr, MenuStationDetailsCallBack},
    {"Station_OkCallBack", Station_OkCallBack, nullptr},
    {"Station_CancelCallBack", Station_CancelCallBack, nullptr},
    {"Station_BrowseCallBack", Station_BrowseCallBack, nullptr},
    {"Station_ChangeCallBack", Station_ChangeCallBack, nullptr},
    {"SerialNumberCallBack", SerialNumberCallBack, nullptr},
    {"SessionLogButtonCallback", SessionLogButtonCallback, nullptr},
    {"PortChoiceCallback", PortChoiceCallback, nullptr},
    {"Log_SearchCallBack", Log_SearchCallBack, nullptr},
    {"Log_CopyCallBack", Log_CopyCallBack, nullptr},
    {"Log_CloseCallBack", Log_CloseCallBack, nullptr},
};

} // namespace

// The count is the array's size divided by that of one row, 24 for the rows above, so a new row
// needs no other edit. count is written without a check and must not be null.
const UiCallbackEntry *QMGen2_CallbackTable(int *count) {
    *count = static_cast<int>(sizeof callbackTable / sizeof callbackTable[0]);
    // The caller gets the table itself, not a copy, and must not free it.
    return callbackTable;
}
