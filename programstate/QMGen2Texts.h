// QMGen2Texts.h - every text that the program shows to the operator, in one
// table: the message box, the popups, the Station Details panel's message
// line, the summary line, the About panel's labels and the line under the
// chart. The program shows them from here, and the test of the manuals
// checks that the software manual quotes each one (a text added here and
// missing from the manual fails it).
//
// A text may hold printf conversions (%s, %d, %u): the parts between them
// are what the operator reads word for word.
#pragma once

#include "platform/files.h"

// --- Connection (message box) ---------------------------------------------
inline constexpr char QMGEN2_TEXT_CONNECTING[] = "Connecting to device...Please wait...";
inline constexpr char QMGEN2_TEXT_CONNECTED[] = "Device is now connected";
inline constexpr char QMGEN2_TEXT_CONNECT_FAILED[] = "Error: Unable to connect to a device.";
inline constexpr char QMGEN2_TEXT_DISCONNECTED[] = "Device is now disconnected.";

// --- Calibrations (message box) --------------------------------------------
inline constexpr char QMGEN2_TEXT_BLANK_WAITING[] = "Blank Calibration...Please wait...";
inline constexpr char QMGEN2_TEXT_SOLUTION_WAITING[] = "Solution Calibration...Please wait...";
inline constexpr char QMGEN2_TEXT_BLANK_DONE[] = "Blank Calibration was done successfully.";
inline constexpr char QMGEN2_TEXT_SOLUTION_DONE[] = "Solution Calibration was done successfully.";
inline constexpr char QMGEN2_TEXT_BLANK_STOPPED[] = "Blank Calibration was stopped by the user.";
inline constexpr char QMGEN2_TEXT_SOLUTION_STOPPED[] = "Solution Calibration was stopped by the user.";
inline constexpr char QMGEN2_TEXT_COMM_FAILURE[] = "Unable to communicate with QMG2 device.";
// RS has always reported with its own wording; kept as it is.
inline constexpr char QMGEN2_TEXT_RS_FAILURE[] = "Unable to communicate with QM2 device.";
// The device's own line, quoted (%s), when it decided how a step ended.
inline constexpr char QMGEN2_TEXT_DEVICE_REFUSED[] = "The device refused %s: \"%s\"";
inline constexpr char QMGEN2_TEXT_NOT_A_READING[] = "The device's answer to %s is not a reading: \"%s\"";
inline constexpr char QMGEN2_TEXT_UNASKED_LINE[] =
    "The device sent a line that answers no request (before or during %s): \"%s\"";
// The blank value read with GB leaves no target for the solution calibration.
inline constexpr char QMGEN2_TEXT_GB_NEGATIVE[] =
    "The device's blank value (GB) is %d: run the blank calibration again before the solution calibration.";
inline constexpr char QMGEN2_TEXT_GB_NOT_BELOW[] =
    "The device's blank value (GB) is %u, not below the %u counts of the solution current: check the "
    "current entered and run the blank calibration again.";
// After the save: the device's line that contradicted it (SV=n, the line);
// what it holds when that is outside the band (the readings, the band);
// why it could not be read back (the reason).
inline constexpr char QMGEN2_TEXT_AFTER_SAVE_LINE[] =
    "The device acknowledged %s and then sent \"%s\": the save is not confirmed. Calibrate again.";
inline constexpr char QMGEN2_TEXT_NOT_IN_BAND_AFTER_SAVE[] =
    "After the save the device reads %s, outside the accepted %u to %u. Calibrate again.";
inline constexpr char QMGEN2_TEXT_NOT_READ_BACK[] =
    "The device acknowledged the save but could not be read back: %s Check the device and calibrate again.";
// After a popup ended the run: a line under the waiting text (the popup's text).
inline constexpr char QMGEN2_TEXT_BLANK_FAILED_LINE[] = "\nBlank Calibration failed: %s";
inline constexpr char QMGEN2_TEXT_SOLUTION_FAILED_LINE[] = "\nSolution Calibration failed: %s";
// The link was lost after SV= went out and before its answer.
inline constexpr char QMGEN2_TEXT_OUTCOME_UNKNOWN[] =
    "unknown: the device may have saved; check it before use";
// Added on a line after the outcome's text, followed by the location, when
// the record's row or the certificate cannot be written.
inline constexpr char QMGEN2_TEXT_RECORD_NOT_WRITTEN[] = "Calibration record not written: ";
inline constexpr char QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN[] = "Calibration certificate not written: ";
// Added on a line after the outcome's text when the run's reference meter
// was overdue (%s the certificate's verdict).
inline constexpr char QMGEN2_TEXT_REFERENCE_OVERDUE_LINE[] =
    "Reference meter overdue: the certificate says %s";
// The unit's serial number, checked when a calibration starts (message box).
inline constexpr char QMGEN2_TEXT_SERIAL_REQUIRED[] =
    "Enter or scan the unit's serial number before the calibration: Station Details require one.";
inline constexpr char QMGEN2_TEXT_SERIAL_INVALID[] =
    "The serial number must be one line of UTF-8 text without control characters, at most %d bytes.";
// Enter in the serial number entry (a scanner ends its code with it); %s the number.
inline constexpr char QMGEN2_TEXT_SERIAL_TAKEN[] =
    "Serial number %s: the next calibrations are of this unit.";

// --- Popups (title, then message) -------------------------------------------
inline constexpr char QMGEN2_TEXT_LIMIT_TITLE[] = "Calibration Error Message";
inline constexpr char QMGEN2_TEXT_LIMIT[] = "Error when setting calibration values.";
inline constexpr char QMGEN2_TEXT_ENTRY_TITLE[] = "Solution Calibration";
inline constexpr char QMGEN2_TEXT_ENTRY_INVALID[] = "Error: Solution Current string entered is invalid.";
inline constexpr char QMGEN2_TEXT_ENTRY_RANGE[] = "Error: Solution Current is too high or too low.";

// --- The line under the chart ------------------------------------------------
inline constexpr char QMGEN2_TEXT_VIEW_READING[] = "reading %u";
inline constexpr char QMGEN2_TEXT_VIEW_TARGET[] = "target %u";
inline constexpr char QMGEN2_TEXT_VIEW_LIMIT[] = "limit %u";

// --- About panel -------------------------------------------------------------
inline constexpr char QMGEN2_TEXT_ABOUT_SOFTWARE[] = "QM2 Software Version: %s";
inline constexpr char QMGEN2_TEXT_ABOUT_FIRMWARE[] = "QM2 Firmware Version: %s";

// --- Station Details (its message line; %s the value's name) -----------------
inline constexpr char QMGEN2_TEXT_STATION_LINE_BREAK[] = "%s must be a single line: remove the line break.";
inline constexpr char QMGEN2_TEXT_STATION_CONTROL[] =
    "%s cannot contain a tab, a form feed or another control character, nor a line or paragraph separator.";
inline constexpr char QMGEN2_TEXT_STATION_NOT_UTF8[] = "%s is not valid UTF-8 text: type it again.";
inline constexpr char QMGEN2_TEXT_STATION_FILE_NOT_UTF8[] =
    "%s in the settings file is not valid UTF-8 text; it is kept as it is until you change it.";
// Limits are counted in bytes, as the settings file's bound is.
inline constexpr char QMGEN2_TEXT_STATION_TOO_LONG[] =
    "%s is too long: at most %d bytes (a letter outside A to Z takes 2 to 4 bytes).";
inline constexpr char QMGEN2_TEXT_STATION_FILE_FULL[] =
    "The settings file can grow by %d more bytes only, and these values need %d: shorten them.";
inline constexpr char QMGEN2_TEXT_STATION_KEY[] =
    "%s cannot contain \"%s\", which the settings file uses as a key.";
inline constexpr char QMGEN2_TEXT_STATION_NO_FOLDER[] =
    "Certificate Storage Location: the folder does not exist.";
inline constexpr char QMGEN2_TEXT_STATION_NOT_FOLDER[] =
    "Certificate Storage Location: this is not a folder.";
inline constexpr char QMGEN2_TEXT_STATION_READ_ONLY[] =
    "Certificate Storage Location: no file can be created in this folder.";
// %s: which file, and why (the file layer's text).
inline constexpr char QMGEN2_TEXT_STATION_SAVE_FAILED[] =
    "The settings file could not be saved, and no value was changed: %s";
inline constexpr char QMGEN2_TEXT_STATION_CALIBRATING[] =
    "A calibration is running: the details can be saved when it has ended.";
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_FAILED[] =
    "The folder could not be chosen: its path may be longer than %d characters.";
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_TITLE[] = "Certificate Storage Location";
inline constexpr char QMGEN2_TEXT_STATION_BAD_DATE[] =
    "Reference Meter Due Date must be a date written YYYY-MM-DD (for example 2027-03-31), or empty.";
inline constexpr char QMGEN2_TEXT_STATION_DATE_WITHOUT_METER[] =
    "Reference Meter Due Date needs the Reference Meter ID that it belongs to.";
// %s the records folder, then which file and why.
inline constexpr char QMGEN2_TEXT_STATION_AUDIT_FAILED[] =
    "The change could not be entered in the audit trail in %s, so nothing was saved: %s";
inline constexpr char QMGEN2_TEXT_STATION_AUDIT_NOT_UNDONE[] =
    "The change could not be entered in the audit trail in %s, and the settings file could not be put "
    "back: %s";
// What the toggles of Station Details show.
inline constexpr char QMGEN2_TEXT_SERIAL_IS_REQUIRED[] = "required before each calibration";
inline constexpr char QMGEN2_TEXT_SERIAL_IS_OPTIONAL[] = "optional";
inline constexpr char QMGEN2_TEXT_OVERDUE_REFUSED[] = "not PASS (the certificate says FAIL)";
inline constexpr char QMGEN2_TEXT_OVERDUE_ALLOWED[] = "allowed, marked \"reference overdue\"";

// --- Help > Verify Records... (popup title, and the message without a folder)
inline constexpr char QMGEN2_TEXT_VERIFY_TITLE[] = "Verify Records";
inline constexpr char QMGEN2_TEXT_VERIFY_NO_LOCATION[] =
    "No Certificate Storage Location is set (Station > Details...): there are no records to verify.";

// --- The station summary on the main panel -----------------------------------
inline constexpr char QMGEN2_TEXT_SUMMARY[] = "Operator: %s \xC2\xB7 Product: %s \xC2\xB7 %s \xC2\xB7 %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_NOT_SET[] = "not set";
inline constexpr char QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER[] = "part number not set";
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS[] = "records: %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS_OFF[] = "records off";
// After the records part when a reference meter is set (%s its ID, then its due date).
inline constexpr char QMGEN2_TEXT_SUMMARY_REFERENCE[] = " \xC2\xB7 reference %s due %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_REFERENCE_OVERDUE[] = " \xC2\xB7 reference %s overdue since %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_NO_DUE_DATE[] = "(no date)";

// --- Help (popup; %s the manual's PDF file with its full path) --------------
inline constexpr char QMGEN2_TEXT_HELP_TITLE[] = "Help";
inline constexpr char QMGEN2_TEXT_HELP_NO_VIEWER[] =
    "No PDF viewer could be started for the manual %s. Open this file with a PDF viewer of your choice.";

// --- A start that ends at once (popup, only where a display shows it) ---------
inline constexpr char QMGEN2_TEXT_START_TITLE[] = "Quillmere Gen2 Calibration";
inline constexpr char QMGEN2_TEXT_START_NO_DIRECTORY[] =
    "The program cannot start: its working folder cannot be found.";
// %s the instance lock's full path (QuillmereGen2.lock in the working folder).
inline constexpr char QMGEN2_TEXT_START_LOCK_IN_THE_WAY[] =
    "The program cannot start: %s is in the way of the instance lock (it is not a plain file of its own). "
    "Remove it and start again.";
inline constexpr char QMGEN2_TEXT_START_LOCK_NO_PERMISSION[] =
    "The program cannot start: no permission to create the instance lock %s. The working folder and its "
    "files must be writable for you.";
inline constexpr char QMGEN2_TEXT_START_LOCK_FAILED[] =
    "The program cannot start: the instance lock %s cannot be created.";
// %s the main panel's resource file with its full path.
inline constexpr char QMGEN2_TEXT_START_NO_PANEL[] =
    "The program cannot start: the main panel cannot be loaded from %s. The file is missing or damaged.";
// %s which file and why (platform/files.h). The program goes on.
inline constexpr char QMGEN2_TEXT_START_SETTINGS_UNREADABLE[] =
    "The settings file cannot be read: %s The program runs without its stored values (COM port, names, "
    "currents) until the file is mended.";
// %s the working folder. Another user's instance (or another user's program
// on the raise channel's name): nothing is sent, the program ends with 0.
inline constexpr char QMGEN2_TEXT_START_OTHER_USER[] =
    "The program already runs in the folder %s, but its window was not brought to the front: the program "
    "that listens for that request belongs to another user, and nothing was sent to it. Use another "
    "working folder, or ask that user to end the program.";

// --- The solution calibration's approach (Station Details, record, certificate)
inline constexpr char QMGEN2_TEXT_APPROACH_AS_SPECIFIED[] = "as specified";
inline constexpr char QMGEN2_TEXT_APPROACH_QUICK[] = "quick";
inline constexpr char QMGEN2_TEXT_APPROACH_FELL_BACK[] = "quick, then as specified";

// The whole table, for the test of the manuals.
inline constexpr const char *QMGEN2_OPERATOR_TEXTS[] = {
    QMGEN2_TEXT_CONNECTING,
    QMGEN2_TEXT_CONNECTED,
    QMGEN2_TEXT_CONNECT_FAILED,
    QMGEN2_TEXT_DISCONNECTED,
    QMGEN2_TEXT_BLANK_WAITING,
    QMGEN2_TEXT_SOLUTION_WAITING,
    QMGEN2_TEXT_BLANK_DONE,
    QMGEN2_TEXT_SOLUTION_DONE,
    QMGEN2_TEXT_BLANK_STOPPED,
    QMGEN2_TEXT_SOLUTION_STOPPED,
    QMGEN2_TEXT_COMM_FAILURE,
    QMGEN2_TEXT_RS_FAILURE,
    QMGEN2_TEXT_DEVICE_REFUSED,
    QMGEN2_TEXT_NOT_A_READING,
    QMGEN2_TEXT_UNASKED_LINE,
    QMGEN2_TEXT_GB_NEGATIVE,
    QMGEN2_TEXT_GB_NOT_BELOW,
    QMGEN2_TEXT_AFTER_SAVE_LINE,
    QMGEN2_TEXT_NOT_IN_BAND_AFTER_SAVE,
    QMGEN2_TEXT_NOT_READ_BACK,
    QMGEN2_TEXT_BLANK_FAILED_LINE,
    QMGEN2_TEXT_SOLUTION_FAILED_LINE,
    QMGEN2_TEXT_OUTCOME_UNKNOWN,
    QMGEN2_TEXT_RECORD_NOT_WRITTEN,
    QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN,
    QMGEN2_TEXT_REFERENCE_OVERDUE_LINE,
    QMGEN2_TEXT_SERIAL_REQUIRED,
    QMGEN2_TEXT_SERIAL_INVALID,
    QMGEN2_TEXT_SERIAL_TAKEN,
    QMGEN2_TEXT_LIMIT_TITLE,
    QMGEN2_TEXT_LIMIT,
    QMGEN2_TEXT_ENTRY_TITLE,
    QMGEN2_TEXT_ENTRY_INVALID,
    QMGEN2_TEXT_ENTRY_RANGE,
    QMGEN2_TEXT_VIEW_READING,
    QMGEN2_TEXT_VIEW_TARGET,
    QMGEN2_TEXT_VIEW_LIMIT,
    QMGEN2_TEXT_ABOUT_SOFTWARE,
    QMGEN2_TEXT_ABOUT_FIRMWARE,
    QMGEN2_TEXT_STATION_LINE_BREAK,
    QMGEN2_TEXT_STATION_CONTROL,
    QMGEN2_TEXT_STATION_NOT_UTF8,
    QMGEN2_TEXT_STATION_FILE_NOT_UTF8,
    QMGEN2_TEXT_STATION_TOO_LONG,
    QMGEN2_TEXT_STATION_FILE_FULL,
    QMGEN2_TEXT_STATION_KEY,
    QMGEN2_TEXT_STATION_NO_FOLDER,
    QMGEN2_TEXT_STATION_NOT_FOLDER,
    QMGEN2_TEXT_STATION_READ_ONLY,
    QMGEN2_TEXT_STATION_SAVE_FAILED,
    QMGEN2_TEXT_STATION_CALIBRATING,
    QMGEN2_TEXT_STATION_CHOOSER_FAILED,
    QMGEN2_TEXT_STATION_CHOOSER_TITLE,
    QMGEN2_TEXT_STATION_BAD_DATE,
    QMGEN2_TEXT_STATION_DATE_WITHOUT_METER,
    QMGEN2_TEXT_STATION_AUDIT_FAILED,
    QMGEN2_TEXT_STATION_AUDIT_NOT_UNDONE,
    QMGEN2_TEXT_SERIAL_IS_REQUIRED,
    QMGEN2_TEXT_SERIAL_IS_OPTIONAL,
    QMGEN2_TEXT_OVERDUE_REFUSED,
    QMGEN2_TEXT_OVERDUE_ALLOWED,
    QMGEN2_TEXT_VERIFY_TITLE,
    QMGEN2_TEXT_VERIFY_NO_LOCATION,
    QMGEN2_TEXT_SUMMARY,
    QMGEN2_TEXT_SUMMARY_NOT_SET,
    QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER,
    QMGEN2_TEXT_SUMMARY_RECORDS,
    QMGEN2_TEXT_SUMMARY_RECORDS_OFF,
    QMGEN2_TEXT_SUMMARY_REFERENCE,
    QMGEN2_TEXT_SUMMARY_REFERENCE_OVERDUE,
    QMGEN2_TEXT_SUMMARY_NO_DUE_DATE,
    QMGEN2_TEXT_HELP_TITLE,
    QMGEN2_TEXT_HELP_NO_VIEWER,
    QMGEN2_TEXT_START_TITLE,
    QMGEN2_TEXT_START_NO_DIRECTORY,
    QMGEN2_TEXT_START_LOCK_IN_THE_WAY,
    QMGEN2_TEXT_START_LOCK_NO_PERMISSION,
    QMGEN2_TEXT_START_LOCK_FAILED,
    QMGEN2_TEXT_START_NO_PANEL,
    QMGEN2_TEXT_START_OTHER_USER,
    QMGEN2_TEXT_START_SETTINGS_UNREADABLE,
    QMGEN2_TEXT_APPROACH_AS_SPECIFIED,
    QMGEN2_TEXT_APPROACH_QUICK,
    QMGEN2_TEXT_APPROACH_FELL_BACK,
    // Why a file could not be read or written (platform/files.h), after the texts above.
    FILE_FAILURE_TEXTS[FILE_FAILURE_LINK],
    FILE_FAILURE_TEXTS[FILE_FAILURE_HARD_LINKS],
    FILE_FAILURE_TEXTS[FILE_FAILURE_NOT_A_FILE],
    FILE_FAILURE_TEXTS[FILE_FAILURE_NO_PERMISSION],
    FILE_FAILURE_TEXTS[FILE_FAILURE_NO_FOLDER],
    FILE_FAILURE_TEXTS[FILE_FAILURE_SHORT_WRITE],
    FILE_FAILURE_TEXTS[FILE_FAILURE_LOCKED],
    FILE_FAILURE_TEXTS[FILE_FAILURE_MISSING],
    FILE_FAILURE_TEXTS[FILE_FAILURE_OTHER],
};
