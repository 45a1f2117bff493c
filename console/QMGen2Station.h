// QMGen2Station.h - the Station Details panel (QMGen2_Station.uir) and the
// station summary on the main panel: the operator's name, the product's
// name, the part number, the reference meter (its ID and calibration due
// date) and the certificate storage location, set in the tool instead of in
// the settings file by hand, and three choices: the approach of the
// solution calibration (as specified or quick), whether a calibration needs
// the unit's serial number, and whether a run with an overdue reference
// meter may still PASS (marked "reference overdue").
//
// The panel opens with the values that the settings file holds (without
// their surrounding spaces and tabs); one that is not valid UTF-8 is said so
// and kept as it is unless the operator changes it. OK checks every value
// that the operator changed and, only when all of them pass, saves the
// changed ones through the settings module in one replacement of the file,
// all or none; the other items and every other byte of the file stay as they
// are. A value must keep the file-text rule (GEN_UTIL_CheckFileText: UTF-8,
// one line, no control character or separator), be short enough to be read
// back whole (counted in bytes), and hold no key of the settings file; a
// location must be empty (no records) or an existing directory in which a
// file can be created; a due date empty or a date YYYY-MM-DD, and only with
// a meter's ID; and the file must stay within the 5010 bytes that it may
// hold (the message says how many are left). What fails is said in the
// panel, which stays open. Cancel and the close box change nothing.
//
// Every change that OK saves is entered in the station audit trail of the
// records folder (StationAudit.h): the location after the save, and the one
// before it when the location moved and that folder is still there. When
// the trail cannot take it, the settings file is put back as it was and the
// panel says so: no change is kept without its trace.
//
// The panel does not run an event loop of its own: a connection search or
// calibration that was waiting goes on while it is shown. While a
// calibration runs, the Station > Details... item and the panel's OK are
// dimmed.
#pragma once

#include "calibration/CalibrationEvents.h"

// Handle of the Station Details panel while it is shown, else 0.
extern int QMGen2_StationPanelHandle;

// Loads and shows the panel with the settings file's values. Returns 0, or
// -1 when the panel cannot be loaded (nothing is shown). While the panel is
// shown it only brings it to the front.
int QMGen2StationMain(void);

// Discards the panel if it is shown, saving nothing (at shutdown).
void QMGen2_CloseStationPanel(void);

// Start-up: no calibration runs yet; shows the summary (below).
void QMGen2_StationStartUp(void);

// Puts the one-line summary into the main panel's PANEL_STATION_SUMMARY, e.g.
//   "Operator: Ada Tester · Product: QMG2 Sensor · PN-4711 · records: D:\Records"
// ("not set" for an empty value, "records off" for an empty location), and
// with a reference meter set " · reference M-17 due 2027-03-31" (" ...
// overdue since ..." once that day has passed).
void QMGen2_ShowStationSummary(void);

// Calibration listener: dims Station > Details... (and the panel's OK) when a
// procedure begins, enables them again when it ends. Register at start-up.
void QMGen2Station_OnCalibrationEvent(const CalibrationEvent &event);

// Station > Details...: QMGen2StationMain, result ignored.
void MenuStationDetailsCallBack(int menuBar, int menuItem, void *callbackData, int panel);

// The panel's buttons, on EVENT_COMMIT (return 0).
int Station_OkCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Station_CancelCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
// A Change button: the choice beside it switches (as specified / quick,
// serial number optional / required, overdue reference refused / allowed);
// OK saves it (the settings file holds a line only for the second).
int Station_ChangeCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
// The main panel's serial number entry, on Enter (a barcode scanner types
// the code and Enter): the message box says which unit the next
// calibrations are of, or why the text is no serial number. Nothing while
// a calibration runs (it took the number when it began).
int SerialNumberCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                         int eventData2);
// Opens the folder chooser in the location entered (or the working
// directory); a chosen folder replaces the entry's text.
int Station_BrowseCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                           int eventData2);
