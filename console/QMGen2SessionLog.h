// QMGen2SessionLog.h - the session log: what the tool did this session, one
// line each with its local time ("2025-01-03 14:03:27  Connected: ..."):
// the session's start and end, each connect (port, baud rate, firmware),
// failed connect and disconnect, each calibration run (procedure, result,
// approach, as found, as left, certificate number) and each error told
// outside a run's own result.
//
// The lines go to the Session Log panel (QMGen2_Log.uir, a dialog of the
// main window: searchable, copyable) and to QMGEN2_LOG_FILE_NAME in the
// working directory, appended line by line. Before a line would take the
// file past QMGEN2_LOG_FILE_MAX bytes, the file's lines move to the same
// name with ".1" (replacing what was there) and the file begins again: the
// two hold at most twice that. Every line is file text
// (GEN_UTIL_CopyAsFileText: a device's stray byte becomes U+FFFD). A file
// that cannot be written costs no line: the panel says why.
//
// The panel runs no event loop of its own; a search or calibration goes on
// while it is shown, and new lines appear in it at once.
//
// User-interface thread only.
#pragma once

#include "calibration/CalibrationEvents.h"

#include <string>
#include <vector>

inline constexpr char QMGEN2_LOG_FILE_NAME[] = "QuillmereGen2.log";
inline constexpr long long QMGEN2_LOG_FILE_MAX = 1024 * 1024;
inline constexpr size_t QMGEN2_LOG_LINES_KEPT = 5000; // the panel's, the newest

// Handle of the Session Log panel while it is shown, else 0.
extern int QMGen2_LogPanelHandle;

// Start-up (the first line: the version and the working directory) and
// shutdown (the last line; the panel goes).
void QMGen2Log_StartUp(void);
void QMGen2Log_ShutDown(void);

// Adds one line, `format` filled as printf does, after the time.
void QMGen2Log_Add(const char *format, ...);
// An error the operator was told (QMGEN2_TEXT_LOG_ERROR); one told while a
// run ends (its record not written) follows the run's own line.
void QMGen2Log_Error(const char *told);

// The lines of this session, oldest first, as the file has them (the
// program's English; the panel shows them in the operator's language).
const std::vector<std::string> &QMGen2Log_Lines(void);

// Calibration listener: a line per ended run. Register it after the
// records' listener (records/CalibrationRun.h), whose facts it reads.
void QMGen2Log_OnCalibrationEvent(const CalibrationEvent &event);

// Shows the panel (or brings it to the front). Returns 0, or -1 when the
// panel cannot be loaded.
int QMGen2LogMain(void);

// The main panel's Session Log button, and the panel's search entry (on
// EVENT_VAL_CHANGED), Copy and Close buttons (return 0).
int SessionLogButtonCallback(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
int Log_SearchCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Log_CopyCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Log_CloseCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
