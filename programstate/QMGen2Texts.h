// QMGen2Texts.h - every text that the program shows to the operator, in one
// table: the message box, the popups, the Station Details panel's message
// line, the summary line, the About panel's labels and the line under the
// chart. The program shows them from here, and the test of the manuals
// checks that the software manual quotes each one (a text added here and
// missing from the manual fails it).
//
// A text may hold printf conversions (%s, %d, %u): the parts between them
// are what the operator reads word for word.
//
// These are the source texts of the translations: each is marked for lupdate
// with QT_TRANSLATE_NOOP and the context "QMGen2Texts", and shown in the
// operator's language by the toolkit (platform/translation.h). A new text
// needs its place in QMGEN2_OPERATOR_TEXTS below and its German in
// translations/quillmere-gen2_de.ts (scripts/translations.sh adds it there
// unfinished); translation_tests fails until it has both.
#pragma once

#include "platform/files.h"
#include "platform/translation.h"

// --- Connection (message box) ---------------------------------------------
inline constexpr char QMGEN2_TEXT_CONNECTING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Connecting to device...Please wait...");
inline constexpr char QMGEN2_TEXT_CONNECTED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Device is now connected");
inline constexpr char QMGEN2_TEXT_CONNECT_FAILED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Error: Unable to connect to a device.");
inline constexpr char QMGEN2_TEXT_DISCONNECTED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Device is now disconnected.");

// --- A failed search: the lines under its message ------------------------------
// %s the ports tried and what became of each, "; " between them.
inline constexpr char QMGEN2_TEXT_CONNECT_TRIED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Tried %s.");
// %s the port, %d the baud rate, %s what became of it.
inline constexpr char QMGEN2_TEXT_CONNECT_TRY[] = QT_TRANSLATE_NOOP("QMGen2Texts", "%s at %d baud: %s");
inline constexpr char QMGEN2_TEXT_CONNECT_SILENT[] = QT_TRANSLATE_NOOP("QMGen2Texts", "no answer");
inline constexpr char QMGEN2_TEXT_CONNECT_OTHER_LINES[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "answered, but not as a QMG2");
inline constexpr char QMGEN2_TEXT_CONNECT_NOT_OPENED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "cannot be opened (in use by another program?)");
inline constexpr char QMGEN2_TEXT_CONNECT_NO_PORTS[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "No serial port was found: connect the instrument's serial cable or USB "
                                     "serial adapter, then press Connect again.");
// %s the group, the device, the group.
inline constexpr char QMGEN2_TEXT_CONNECT_GROUP[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "You are not a member of the group %s, which may use %s: run \"sudo usermod -a -G %s $USER\", "
    "log out and in again, then press Connect.");

// --- The port beside Connect ---------------------------------------------------
inline constexpr char QMGEN2_TEXT_PORT_AUTOMATIC[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Automatic search");
// %s the system's name of the device, "COM<n>".
inline constexpr char QMGEN2_TEXT_PORT_LABEL[] = QT_TRANSLATE_NOOP("QMGen2Texts", "%s (%s)");
// While connected: %d the baud rate, %s the firmware version ("not read").
inline constexpr char QMGEN2_TEXT_CONNECTION_INFO[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%d baud, firmware %s");

// --- Calibrations (message box) --------------------------------------------
inline constexpr char QMGEN2_TEXT_BLANK_WAITING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Blank Calibration...Please wait...");
inline constexpr char QMGEN2_TEXT_SOLUTION_WAITING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration...Please wait...");
inline constexpr char QMGEN2_TEXT_BLANK_DONE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Blank Calibration was done successfully.");
inline constexpr char QMGEN2_TEXT_SOLUTION_DONE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration was done successfully.");
inline constexpr char QMGEN2_TEXT_BLANK_STOPPED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Blank Calibration was stopped by the user.");
inline constexpr char QMGEN2_TEXT_SOLUTION_STOPPED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration was stopped by the user.");
inline constexpr char QMGEN2_TEXT_COMM_FAILURE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Unable to communicate with QMG2 device.");
// RS has always reported with its own wording; kept as it is.
inline constexpr char QMGEN2_TEXT_RS_FAILURE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Unable to communicate with QM2 device.");
// The device's own line, quoted (%s), when it decided how a step ended.
inline constexpr char QMGEN2_TEXT_DEVICE_REFUSED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The device refused %s: \"%s\"");
inline constexpr char QMGEN2_TEXT_NOT_A_READING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The device's answer to %s is not a reading: \"%s\"");
inline constexpr char QMGEN2_TEXT_UNASKED_LINE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "The device sent a line that answers no request (before or during %s): \"%s\"");
// The blank value read with GB leaves no target for the solution calibration.
inline constexpr char QMGEN2_TEXT_GB_NEGATIVE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The device's blank value (GB) is %d: run the blank calibration again before the solution calibration.");
inline constexpr char QMGEN2_TEXT_GB_NOT_BELOW[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The device's blank value (GB) is %u, not below the %u counts of the solution current: check the "
    "current entered and run the blank calibration again.");
// After the save: the device's line that contradicted it (SV=n, the line);
// what it holds when that is outside the band (the readings, the band);
// why it could not be read back (the reason).
inline constexpr char QMGEN2_TEXT_AFTER_SAVE_LINE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The device acknowledged %s and then sent \"%s\": the save is not confirmed. Calibrate again.");
inline constexpr char QMGEN2_TEXT_NOT_IN_BAND_AFTER_SAVE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "After the save the device reads %s, outside the accepted %u to %u. Calibrate again.");
inline constexpr char QMGEN2_TEXT_NOT_READ_BACK[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The device acknowledged the save but could not be read back: %s Check the device and calibrate again.");
// After a popup ended the run: a line under the waiting text (the popup's text).
inline constexpr char QMGEN2_TEXT_BLANK_FAILED_LINE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "\nBlank Calibration failed: %s");
inline constexpr char QMGEN2_TEXT_SOLUTION_FAILED_LINE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "\nSolution Calibration failed: %s");
// The link was lost after SV= went out and before its answer.
inline constexpr char QMGEN2_TEXT_OUTCOME_UNKNOWN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "unknown: the device may have saved; check it before use");
// Added on a line after the outcome's text, followed by the location, when
// the record's row or the certificate cannot be written.
inline constexpr char QMGEN2_TEXT_RECORD_NOT_WRITTEN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration record not written: ");
inline constexpr char QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration certificate not written: ");
// Why (%s: the file, or the records folder), beside the file layer's reasons.
inline constexpr char QMGEN2_TEXT_KEY_NOT_PRIVATE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "%s may be read by other users; a key that others can read proves nothing. Make it "
                   "readable by this user alone (chmod 600), or remove it to make a new one.");
inline constexpr char QMGEN2_TEXT_KEY_DAMAGED[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "%s is not a station key of this program; move it away to make a new one.");
inline constexpr char QMGEN2_TEXT_KEY_UNUSABLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s: the station's signing key could not be made or used.");
inline constexpr char QMGEN2_TEXT_NOT_A_RECORD[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s is not a calibration record: its first line is not the record's "
                                     "header. Move it away; the record begins anew.");
inline constexpr char QMGEN2_TEXT_RECORD_TOO_BIG[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "%s is larger than a calibration record can be (4 GiB); move it away to begin a new one.");
inline constexpr char QMGEN2_TEXT_CERTIFICATE_NOT_MADE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s: the certificate's page could not be made.");
inline constexpr char QMGEN2_TEXT_ROW_NOT_MADE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s: the record's row could not be made (a value is too long).");
// Added on a line after the outcome's text when the run's reference meter
// was overdue (%s the certificate's verdict).
inline constexpr char QMGEN2_TEXT_REFERENCE_OVERDUE_LINE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Reference meter overdue: the certificate says %s");
// The unit's serial number, checked when a calibration starts (message box).
inline constexpr char QMGEN2_TEXT_SERIAL_REQUIRED[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Enter or scan the unit's serial number before the calibration: Station Details require one.");
inline constexpr char QMGEN2_TEXT_SERIAL_INVALID[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The serial number must be one line of UTF-8 text without control characters, at most %d bytes.");
// Enter in the serial number entry (a scanner ends its code with it); %s the number.
inline constexpr char QMGEN2_TEXT_SERIAL_TAKEN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Serial number %s: the next calibrations are of this unit.");

// --- Popups (title, then message) -------------------------------------------
inline constexpr char QMGEN2_TEXT_LIMIT_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration Error Message");
inline constexpr char QMGEN2_TEXT_LIMIT[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Error when setting calibration values.");
inline constexpr char QMGEN2_TEXT_ENTRY_TITLE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration");
inline constexpr char QMGEN2_TEXT_ENTRY_INVALID[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Error: Solution Current string entered is invalid.");
inline constexpr char QMGEN2_TEXT_ENTRY_RANGE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Error: Solution Current is too high or too low.");

// --- What to do: a line under a text above whose cause is known -------------
// (the message box and the popups show it; the record keeps the text alone)
inline constexpr char QMGEN2_TEXT_HINT_CABLE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Check the serial cable and that the test board is powered, then press Disconnect and Connect again.");
inline constexpr char QMGEN2_TEXT_HINT_CONNECT[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "Check the serial cable and that the test board is powered, then press Connect again.");
inline constexpr char QMGEN2_TEXT_HINT_LIMIT[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The reading did not reach its band within the adjustment limit (70 steps in one direction, or 10 "
    "single steps at the end): check that the sensor is in the right solution and its reading is steady, "
    "then run the calibration again.");
inline constexpr char QMGEN2_TEXT_HINT_ENTRY_INVALID[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "Type the measured current in mA with a point as the decimal mark, for example 14.9.");
inline constexpr char QMGEN2_TEXT_HINT_ENTRY_RANGE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The solution current must lie from 6.0 to 19.5 mA: measure it again and type the value you read.");

struct QMGen2WhatToDo {
    const char *text; // as shown, on the line above
    const char *hint;
};
// Which line goes under which text.
inline constexpr QMGen2WhatToDo QMGEN2_WHAT_TO_DO[] = {
    {QMGEN2_TEXT_COMM_FAILURE, QMGEN2_TEXT_HINT_CABLE},
    {QMGEN2_TEXT_RS_FAILURE, QMGEN2_TEXT_HINT_CABLE},
    {QMGEN2_TEXT_LIMIT, QMGEN2_TEXT_HINT_LIMIT},
    {QMGEN2_TEXT_ENTRY_INVALID, QMGEN2_TEXT_HINT_ENTRY_INVALID},
    {QMGEN2_TEXT_ENTRY_RANGE, QMGEN2_TEXT_HINT_ENTRY_RANGE},
};

// --- The line under the chart ------------------------------------------------
inline constexpr char QMGEN2_TEXT_VIEW_READING[] = QT_TRANSLATE_NOOP("QMGen2Texts", "reading %u");
inline constexpr char QMGEN2_TEXT_VIEW_TARGET[] = QT_TRANSLATE_NOOP("QMGen2Texts", "target %u");
inline constexpr char QMGEN2_TEXT_VIEW_LIMIT[] = QT_TRANSLATE_NOOP("QMGen2Texts", "limit %u");

// --- About panel -------------------------------------------------------------
inline constexpr char QMGEN2_TEXT_ABOUT_SOFTWARE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "QM2 Software Version: %s");
inline constexpr char QMGEN2_TEXT_ABOUT_FIRMWARE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "QM2 Firmware Version: %s");

// --- Station Details (its message line; %s the value's name) -----------------
inline constexpr char QMGEN2_TEXT_STATION_LINE_BREAK[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s must be a single line: remove the line break.");
inline constexpr char QMGEN2_TEXT_STATION_CONTROL[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "%s cannot contain a tab, a form feed or another control character, nor a line or paragraph separator.");
inline constexpr char QMGEN2_TEXT_STATION_NOT_UTF8[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s is not valid UTF-8 text: type it again.");
inline constexpr char QMGEN2_TEXT_STATION_FILE_NOT_UTF8[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "%s in the settings file is not valid UTF-8 text; it is kept as it is until you change it.");
// Limits are counted in bytes, as the settings file's bound is.
inline constexpr char QMGEN2_TEXT_STATION_TOO_LONG[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "%s is too long: at most %d bytes (a letter outside A to Z takes 2 to 4 bytes).");
inline constexpr char QMGEN2_TEXT_STATION_FILE_FULL[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The settings file can grow by %d more bytes only, and these values need %d: shorten them.");
inline constexpr char QMGEN2_TEXT_STATION_KEY[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s cannot contain \"%s\", which the settings file uses as a key.");
inline constexpr char QMGEN2_TEXT_STATION_NO_FOLDER[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Certificate Storage Location: the folder does not exist.");
inline constexpr char QMGEN2_TEXT_STATION_NOT_FOLDER[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Certificate Storage Location: this is not a folder.");
inline constexpr char QMGEN2_TEXT_STATION_READ_ONLY[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Certificate Storage Location: no file can be created in this folder.");
// %s: which file, and why (the file layer's text).
inline constexpr char QMGEN2_TEXT_STATION_SAVE_FAILED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The settings file could not be saved, and no value was changed: %s");
inline constexpr char QMGEN2_TEXT_STATION_CALIBRATING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "A calibration is running: the details can be saved when it has ended.");
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_FAILED[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "The folder could not be chosen: its path may be longer than %d characters.");
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Certificate Storage Location");

// The values' names in those messages, as the settings file's keys name them.
inline constexpr char QMGEN2_TEXT_FIELD_OPERATOR_NAME[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Operator's Name");
inline constexpr char QMGEN2_TEXT_FIELD_PRODUCT_NAME[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Product's Name");
inline constexpr char QMGEN2_TEXT_FIELD_PART_NUMBER[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Part Number");
inline constexpr char QMGEN2_TEXT_FIELD_LOCATION[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Certificate Storage Location");
inline constexpr char QMGEN2_TEXT_FIELD_REFERENCE_ID[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Reference Meter ID");
inline constexpr char QMGEN2_TEXT_FIELD_REFERENCE_DUE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Reference Meter Due Date");
inline constexpr char QMGEN2_TEXT_STATION_BAD_DATE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Reference Meter Due Date must be a date written YYYY-MM-DD (for example 2027-03-31), or empty.");
inline constexpr char QMGEN2_TEXT_STATION_DATE_WITHOUT_METER[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "Reference Meter Due Date needs the Reference Meter ID that it belongs to.");
// %s the records folder, then which file and why.
inline constexpr char QMGEN2_TEXT_STATION_AUDIT_FAILED[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "The change could not be entered in the audit trail in %s, so nothing was saved: %s");
inline constexpr char QMGEN2_TEXT_STATION_AUDIT_NOT_UNDONE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The change could not be entered in the audit trail in %s, and the settings file could not be put "
    "back: %s");
// What the toggles of Station Details show.
inline constexpr char QMGEN2_TEXT_SERIAL_IS_REQUIRED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "required before each calibration");
inline constexpr char QMGEN2_TEXT_SERIAL_IS_OPTIONAL[] = QT_TRANSLATE_NOOP("QMGen2Texts", "optional");
inline constexpr char QMGEN2_TEXT_OVERDUE_REFUSED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "not PASS (the certificate says FAIL)");
inline constexpr char QMGEN2_TEXT_OVERDUE_ALLOWED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "allowed, marked \"reference overdue\"");

// --- Help > Verify Records... (popup title, and the message without a folder)
inline constexpr char QMGEN2_TEXT_VERIFY_TITLE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Verify Records");
inline constexpr char QMGEN2_TEXT_VERIFY_NO_LOCATION[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "No Certificate Storage Location is set (Station > Details...): there are no records to verify.");

// --- Records that wait in the station's journal (records/RecordJournal.h) ---
// Added on a line after the outcome's text, followed by the location; the red line gives the reason.
inline constexpr char QMGEN2_TEXT_RECORD_PENDING[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration record pending: ");
inline constexpr char QMGEN2_TEXT_PENDING_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration Record Pending");
// The popups, a line each (the reasons go on lines of their own between them); %s: the records folder.
inline constexpr char QMGEN2_TEXT_PENDING_RUN[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The record of this calibration (its row, and its certificate) could not be written to %s:");
inline constexpr char QMGEN2_TEXT_PENDING_WHEN[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "It is kept on this station and written at the next calibration, at the next start, or with "
    "Station > Write Pending Records.");
// %d: how many.
inline constexpr char QMGEN2_TEXT_PENDING_LEFT[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Calibration records still pending on this station: %d. The first could not be written to %s:");
inline constexpr char QMGEN2_TEXT_PENDING_LEFT_WHEN[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "They are written at the next calibration, at the next start, or with Station > Write Pending "
    "Records.");
inline constexpr char QMGEN2_TEXT_PENDING_WRITTEN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Pending calibration records written to their folders: %d.");
inline constexpr char QMGEN2_TEXT_PENDING_NONE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "No calibration records are pending on this station.");
inline constexpr char QMGEN2_TEXT_LOST_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Calibration Record Not Written");
inline constexpr char QMGEN2_TEXT_RECORD_LOST[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The record of this calibration could not be written to %s:");
inline constexpr char QMGEN2_TEXT_RECORD_NOT_KEPT[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Nor could this station keep it to write later:");
inline constexpr char QMGEN2_TEXT_RECORD_BY_HAND[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Note the result by hand: it is not recorded.");
// Why an entry waits (%s: the journal's path).
inline constexpr char QMGEN2_TEXT_JOURNAL_CHANGED[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "%s: a pending record there was changed after this station kept it, so it is not written. Keep "
    "the file for the quality office.");
inline constexpr char QMGEN2_TEXT_JOURNAL_FULL[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s holds as many pending records as it can; write them first.");

// --- The station summary on the main panel -----------------------------------
inline constexpr char QMGEN2_TEXT_SUMMARY[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Operator: %s \xC2\xB7 Product: %s \xC2\xB7 %s \xC2\xB7 %s");
inline constexpr char QMGEN2_TEXT_SUMMARY_NOT_SET[] = QT_TRANSLATE_NOOP("QMGen2Texts", "not set");
inline constexpr char QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "part number not set");
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS[] = QT_TRANSLATE_NOOP("QMGen2Texts", "records: %s");
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS_OFF[] = QT_TRANSLATE_NOOP("QMGen2Texts", "records off");
// After the records part when a reference meter is set (%s its ID, then its due date).
// The summary with a reference meter set: the four parts above, then its
// ID and its due date (one line each, so that it is translated whole).
inline constexpr char QMGEN2_TEXT_SUMMARY_REFERENCE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "Operator: %s \xC2\xB7 Product: %s \xC2\xB7 %s \xC2\xB7 %s \xC2\xB7 reference %s due %s");
inline constexpr char QMGEN2_TEXT_SUMMARY_REFERENCE_OVERDUE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Operator: %s \xC2\xB7 Product: %s \xC2\xB7 %s \xC2\xB7 %s \xC2\xB7 reference %s overdue since %s");
inline constexpr char QMGEN2_TEXT_SUMMARY_NO_DUE_DATE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "(no date)");

// --- Help (popup; %s the manual's PDF file with its full path) --------------
inline constexpr char QMGEN2_TEXT_HELP_TITLE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Help");
inline constexpr char QMGEN2_TEXT_HELP_NO_VIEWER[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "No PDF viewer could be started for the manual %s. Open this file with a PDF viewer of your choice.");

// --- A start that ends at once (popup, only where a display shows it) ---------
inline constexpr char QMGEN2_TEXT_START_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Quillmere Gen2 Calibration");
inline constexpr char QMGEN2_TEXT_START_NO_DIRECTORY[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The program cannot start: its working folder cannot be found.");
// %s the instance lock's full path (QuillmereGen2.lock in the working folder).
inline constexpr char QMGEN2_TEXT_START_LOCK_IN_THE_WAY[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The program cannot start: %s is in the way of the instance lock (it is not a plain file of its own). "
    "Remove it and start again.");
inline constexpr char QMGEN2_TEXT_START_LOCK_NO_PERMISSION[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The program cannot start: no permission to create the instance lock %s. The working folder and its "
    "files must be writable for you.");
inline constexpr char QMGEN2_TEXT_START_LOCK_FAILED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "The program cannot start: the instance lock %s cannot be created.");
// %s the main panel's resource file with its full path.
inline constexpr char QMGEN2_TEXT_START_NO_PANEL[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The program cannot start: the main panel cannot be loaded from %s. The file is missing or damaged.");
// %s which file and why (platform/files.h). The program goes on.
inline constexpr char QMGEN2_TEXT_START_SETTINGS_UNREADABLE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The settings file cannot be read: %s The program runs without its stored values (COM port, names, "
    "currents) until the file is mended.");
// %s the working folder. Another user's instance (or another user's program
// on the raise channel's name): nothing is sent, the program ends with 0.
inline constexpr char QMGEN2_TEXT_START_OTHER_USER[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "The program already runs in the folder %s, but its window was not brought to the front: the program "
    "that listens for that request belongs to another user, and nothing was sent to it. Use another "
    "working folder, or ask that user to end the program.");

// --- The session log (its panel, and QuillmereGen2.log; each line after its time)
// %s: the program's version, the working folder.
inline constexpr char QMGEN2_TEXT_LOG_STARTED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Session started: QuillmereGen2 %s in %s");
inline constexpr char QMGEN2_TEXT_LOG_ENDED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Session ended");
// %s the port, %d its baud rate, %s the firmware version ("not read" for none).
inline constexpr char QMGEN2_TEXT_LOG_CONNECTED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Connected: %s, %d baud, firmware %s");
inline constexpr char QMGEN2_TEXT_LOG_DISCONNECTED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Disconnected: %s");
// %s what the operator was told, its lines joined.
inline constexpr char QMGEN2_TEXT_LOG_CONNECT_FAILED[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Connect failed: %s");
// %s the procedure, its result, the approach, the readings as found and as
// left, the certificate.
inline constexpr char QMGEN2_TEXT_LOG_RUN[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s: %s; approach: %s; as found %s, as left %s; certificate: %s");
inline constexpr char QMGEN2_TEXT_LOG_BLANK[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Blank Calibration");
inline constexpr char QMGEN2_TEXT_LOG_SOLUTION[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration at %s mA");
inline constexpr char QMGEN2_TEXT_LOG_SOLUTION_NO_CURRENT[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration"); // the entry was no number
inline constexpr char QMGEN2_TEXT_LOG_DONE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "done");
inline constexpr char QMGEN2_TEXT_LOG_STOPPED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "stopped");
// %s what told the operator why.
inline constexpr char QMGEN2_TEXT_LOG_FAILED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "failed (%s)");
inline constexpr char QMGEN2_TEXT_LOG_UNKNOWN[] = QT_TRANSLATE_NOOP("QMGen2Texts", "unknown (%s)");
inline constexpr char QMGEN2_TEXT_LOG_NOT_READ[] = QT_TRANSLATE_NOOP("QMGen2Texts", "not read");
inline constexpr char QMGEN2_TEXT_LOG_NONE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "none");
// %s what the operator was told.
inline constexpr char QMGEN2_TEXT_LOG_ERROR[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Error: %s");
// The panel: %d lines shown of %d; %s the log file's path (twice).
inline constexpr char QMGEN2_TEXT_LOG_SHOWN[] = QT_TRANSLATE_NOOP("QMGen2Texts", "%d of %d lines");
inline constexpr char QMGEN2_TEXT_LOG_FILE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts", "The same lines are kept in %s, with the lines before its last megabyte in %s.1.");

// --- A run's progress, beside Stop Calibration --------------------------------
// %s the approach the solution calibration takes now (Station Details).
inline constexpr char QMGEN2_TEXT_PROGRESS_IDLE[] = QT_TRANSLATE_NOOP("QMGen2Texts", "Solution approach: %s");
// %s the elapsed time (minutes:seconds), %d the chart's last step.
inline constexpr char QMGEN2_TEXT_PROGRESS_BLANK[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Blank Calibration: %s, step %d");
// %s the approach, the elapsed time, %d the chart's last step.
inline constexpr char QMGEN2_TEXT_PROGRESS_SOLUTION[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "Solution Calibration, %s: %s, step %d");

// --- The main window's title (%s the station: its working folder) -----------
inline constexpr char QMGEN2_TEXT_WINDOW_TITLE[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "%s \xE2\x80\x94 Quillmere Gen2 Calibration");

// --- The command line (standard output) --------------------------------------
// %s the program's version.
inline constexpr char QMGEN2_TEXT_VERSION[] = QT_TRANSLATE_NOOP("QMGen2Texts", "QuillmereGen2 %s\n");
inline constexpr char QMGEN2_TEXT_USAGE[] = QT_TRANSLATE_NOOP(
    "QMGen2Texts",
    "Usage: QuillmereGen2 [--help | --version | --export-key |\n"
    "                     --verify-records FOLDER [--keys FILE] [--anchors FILE] [--journal FILE]\n"
    "                     [--json]]\n"
    "\n"
    "Without an option the calibration tool opens its window. It works in the\n"
    "folder it is started in, the station's folder: its panels, its settings file\n"
    "QMGEN2_Test_Info.txt, its session log and its window's place are kept there.\n"
    "\n"
    "  --help\n"
    "      show this text and end\n"
    "  --version\n"
    "      show the program's version and end\n"
    "  --export-key\n"
    "      show the line that registers this station's signing key and end\n"
    "  --verify-records FOLDER\n"
    "      check the calibration record and the certificates in FOLDER and end:\n"
    "      exit code 0 all intact, 1 findings, 2 nothing could be checked\n"
    "  --keys FILE\n"
    "      check every row's signature against the registered keys in FILE\n"
    "  --anchors FILE\n"
    "      check that the last rows that the stations wrote (their anchors) are there\n"
    "  --journal FILE\n"
    "      name the runs that a station's journal FILE holds as pending, not missing\n"
    "  --json\n"
    "      write the report as one JSON object\n");

// --- The solution calibration's approach (Station Details, record, certificate)
inline constexpr char QMGEN2_TEXT_APPROACH_AS_SPECIFIED[] = QT_TRANSLATE_NOOP("QMGen2Texts", "as specified");
inline constexpr char QMGEN2_TEXT_APPROACH_QUICK[] = QT_TRANSLATE_NOOP("QMGen2Texts", "quick");
inline constexpr char QMGEN2_TEXT_APPROACH_FELL_BACK[] =
    QT_TRANSLATE_NOOP("QMGen2Texts", "quick, then as specified");

// The whole table, for the test of the manuals.
inline constexpr const char *QMGEN2_OPERATOR_TEXTS[] = {
    QMGEN2_TEXT_CONNECTING,
    QMGEN2_TEXT_CONNECTED,
    QMGEN2_TEXT_CONNECT_FAILED,
    QMGEN2_TEXT_DISCONNECTED,
    QMGEN2_TEXT_CONNECT_TRIED,
    QMGEN2_TEXT_CONNECT_TRY,
    QMGEN2_TEXT_CONNECT_SILENT,
    QMGEN2_TEXT_CONNECT_OTHER_LINES,
    QMGEN2_TEXT_CONNECT_NOT_OPENED,
    QMGEN2_TEXT_CONNECT_NO_PORTS,
    QMGEN2_TEXT_CONNECT_GROUP,
    QMGEN2_TEXT_PORT_AUTOMATIC,
    QMGEN2_TEXT_PORT_LABEL,
    QMGEN2_TEXT_CONNECTION_INFO,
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
    QMGEN2_TEXT_KEY_NOT_PRIVATE,
    QMGEN2_TEXT_KEY_DAMAGED,
    QMGEN2_TEXT_KEY_UNUSABLE,
    QMGEN2_TEXT_NOT_A_RECORD,
    QMGEN2_TEXT_RECORD_TOO_BIG,
    QMGEN2_TEXT_CERTIFICATE_NOT_MADE,
    QMGEN2_TEXT_ROW_NOT_MADE,
    QMGEN2_TEXT_REFERENCE_OVERDUE_LINE,
    QMGEN2_TEXT_SERIAL_REQUIRED,
    QMGEN2_TEXT_SERIAL_INVALID,
    QMGEN2_TEXT_SERIAL_TAKEN,
    QMGEN2_TEXT_LIMIT_TITLE,
    QMGEN2_TEXT_LIMIT,
    QMGEN2_TEXT_ENTRY_TITLE,
    QMGEN2_TEXT_ENTRY_INVALID,
    QMGEN2_TEXT_ENTRY_RANGE,
    QMGEN2_TEXT_HINT_CABLE,
    QMGEN2_TEXT_HINT_CONNECT,
    QMGEN2_TEXT_HINT_LIMIT,
    QMGEN2_TEXT_HINT_ENTRY_INVALID,
    QMGEN2_TEXT_HINT_ENTRY_RANGE,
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
    QMGEN2_TEXT_FIELD_OPERATOR_NAME,
    QMGEN2_TEXT_FIELD_PRODUCT_NAME,
    QMGEN2_TEXT_FIELD_PART_NUMBER,
    QMGEN2_TEXT_FIELD_LOCATION,
    QMGEN2_TEXT_FIELD_REFERENCE_ID,
    QMGEN2_TEXT_FIELD_REFERENCE_DUE,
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
    QMGEN2_TEXT_RECORD_PENDING,
    QMGEN2_TEXT_PENDING_TITLE,
    QMGEN2_TEXT_PENDING_RUN,
    QMGEN2_TEXT_PENDING_WHEN,
    QMGEN2_TEXT_PENDING_LEFT,
    QMGEN2_TEXT_PENDING_LEFT_WHEN,
    QMGEN2_TEXT_PENDING_WRITTEN,
    QMGEN2_TEXT_PENDING_NONE,
    QMGEN2_TEXT_LOST_TITLE,
    QMGEN2_TEXT_RECORD_LOST,
    QMGEN2_TEXT_RECORD_NOT_KEPT,
    QMGEN2_TEXT_RECORD_BY_HAND,
    QMGEN2_TEXT_JOURNAL_CHANGED,
    QMGEN2_TEXT_JOURNAL_FULL,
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
    QMGEN2_TEXT_LOG_STARTED,
    QMGEN2_TEXT_LOG_ENDED,
    QMGEN2_TEXT_LOG_CONNECTED,
    QMGEN2_TEXT_LOG_DISCONNECTED,
    QMGEN2_TEXT_LOG_CONNECT_FAILED,
    QMGEN2_TEXT_LOG_RUN,
    QMGEN2_TEXT_LOG_BLANK,
    QMGEN2_TEXT_LOG_SOLUTION,
    QMGEN2_TEXT_LOG_SOLUTION_NO_CURRENT,
    QMGEN2_TEXT_LOG_DONE,
    QMGEN2_TEXT_LOG_STOPPED,
    QMGEN2_TEXT_LOG_FAILED,
    QMGEN2_TEXT_LOG_UNKNOWN,
    QMGEN2_TEXT_LOG_NOT_READ,
    QMGEN2_TEXT_LOG_NONE,
    QMGEN2_TEXT_LOG_ERROR,
    QMGEN2_TEXT_LOG_SHOWN,
    QMGEN2_TEXT_LOG_FILE,
    QMGEN2_TEXT_PROGRESS_IDLE,
    QMGEN2_TEXT_PROGRESS_BLANK,
    QMGEN2_TEXT_PROGRESS_SOLUTION,
    QMGEN2_TEXT_WINDOW_TITLE,
    QMGEN2_TEXT_VERSION,
    QMGEN2_TEXT_USAGE,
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
