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
// Added on a line after the outcome's text, followed by the location, when
// the record's row or the certificate cannot be written.
inline constexpr char QMGEN2_TEXT_RECORD_NOT_WRITTEN[] = "Calibration record not written: ";
inline constexpr char QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN[] = "Calibration certificate not written: ";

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
inline constexpr char QMGEN2_TEXT_STATION_TOO_LONG[] = "%s is too long: at most %d characters.";
inline constexpr char QMGEN2_TEXT_STATION_KEY[] =
    "%s cannot contain \"%s\", which the settings file uses as a key.";
inline constexpr char QMGEN2_TEXT_STATION_NO_FOLDER[] =
    "Certificate Storage Location: the folder does not exist.";
inline constexpr char QMGEN2_TEXT_STATION_NOT_FOLDER[] =
    "Certificate Storage Location: this is not a folder.";
inline constexpr char QMGEN2_TEXT_STATION_READ_ONLY[] =
    "Certificate Storage Location: no file can be created in this folder.";
inline constexpr char QMGEN2_TEXT_STATION_SAVE_FAILED[] =
    "The settings file could not be saved: %s and the values after it keep their old content.";
inline constexpr char QMGEN2_TEXT_STATION_CALIBRATING[] =
    "A calibration is running: the details can be saved when it has ended.";
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_FAILED[] =
    "The folder could not be chosen: its path may be longer than %d characters.";
inline constexpr char QMGEN2_TEXT_STATION_CHOOSER_TITLE[] = "Certificate Storage Location";

// --- The station summary on the main panel -----------------------------------
inline constexpr char QMGEN2_TEXT_SUMMARY[] = "Operator: %s \xC2\xB7 Product: %s \xC2\xB7 %s \xC2\xB7 %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_NOT_SET[] = "not set";
inline constexpr char QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER[] = "part number not set";
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS[] = "records: %s";
inline constexpr char QMGEN2_TEXT_SUMMARY_RECORDS_OFF[] = "records off";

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
    "The program cannot start: %s is in the way of the instance lock (it is not a file). Remove it and start "
    "again.";
inline constexpr char QMGEN2_TEXT_START_LOCK_NO_PERMISSION[] =
    "The program cannot start: no permission to create the instance lock %s. The working folder and its "
    "files must be writable for you.";
inline constexpr char QMGEN2_TEXT_START_LOCK_FAILED[] =
    "The program cannot start: the instance lock %s cannot be created.";
// %s the main panel's resource file with its full path.
inline constexpr char QMGEN2_TEXT_START_NO_PANEL[] =
    "The program cannot start: the main panel cannot be loaded from %s. The file is missing or damaged.";
// %s the working folder. Another user's instance: the program ends with 0.
inline constexpr char QMGEN2_TEXT_START_OTHER_USER[] =
    "The program already runs in the folder %s, started by another user: its window was not brought to "
    "the front. Use another working folder, or ask that user to end the program.";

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
    QMGEN2_TEXT_RECORD_NOT_WRITTEN,
    QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN,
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
    QMGEN2_TEXT_STATION_TOO_LONG,
    QMGEN2_TEXT_STATION_KEY,
    QMGEN2_TEXT_STATION_NO_FOLDER,
    QMGEN2_TEXT_STATION_NOT_FOLDER,
    QMGEN2_TEXT_STATION_READ_ONLY,
    QMGEN2_TEXT_STATION_SAVE_FAILED,
    QMGEN2_TEXT_STATION_CALIBRATING,
    QMGEN2_TEXT_STATION_CHOOSER_FAILED,
    QMGEN2_TEXT_STATION_CHOOSER_TITLE,
    QMGEN2_TEXT_SUMMARY,
    QMGEN2_TEXT_SUMMARY_NOT_SET,
    QMGEN2_TEXT_SUMMARY_NO_PART_NUMBER,
    QMGEN2_TEXT_SUMMARY_RECORDS,
    QMGEN2_TEXT_SUMMARY_RECORDS_OFF,
    QMGEN2_TEXT_HELP_TITLE,
    QMGEN2_TEXT_HELP_NO_VIEWER,
    QMGEN2_TEXT_START_TITLE,
    QMGEN2_TEXT_START_NO_DIRECTORY,
    QMGEN2_TEXT_START_LOCK_IN_THE_WAY,
    QMGEN2_TEXT_START_LOCK_NO_PERMISSION,
    QMGEN2_TEXT_START_LOCK_FAILED,
    QMGEN2_TEXT_START_NO_PANEL,
    QMGEN2_TEXT_START_OTHER_USER,
};
