// QuillmereGen2.h - IDs of the main panel, its controls and its menu bar, as
// the resource file QuillmereGen2.uir gives them ("ctrlId" properties).
#pragma once

inline constexpr int PANEL = 1; // resource ID of the main panel
inline constexpr int PANEL_DISCONNECT = 2;
inline constexpr int PANEL_CONNECT = 3;
inline constexpr int PANEL_SOLUTION_CAL_LED = 4;
inline constexpr int PANEL_BLANK_CAL_LED = 5;
inline constexpr int PANEL_CONNECTED_LED = 6;
inline constexpr int PANEL_QUIT = 8;
inline constexpr int PANEL_MESSAGES = 10;
inline constexpr int PANEL_SOLUTION_CURRENT = 11;
inline constexpr int PANEL_BLANK_CAL = 12;
inline constexpr int PANEL_SOLUTION_CAL = 13;
inline constexpr int PANEL_STOP_CAL = 14;
inline constexpr int PANEL_SECOND_TIMER = 15;
inline constexpr int PANEL_READING_CHART = 17;   // chart of the running or last calibration's readings
inline constexpr int PANEL_READING_STATUS = 18;  // text under it: the step in progress, reading, target
inline constexpr int PANEL_STATION_SUMMARY = 19; // text: operator, product, part number, record location
inline constexpr int PANEL_RECORD_STATUS = 20; // red text: why the record row or certificate was not written
inline constexpr int PANEL_RUN_PROGRESS = 21;  // text: the running calibration's approach, time and steps
inline constexpr int PANEL_SESSION_LOG = 22;   // button: shows the session log
inline constexpr int PANEL_SERIAL_NUMBER = 23; // string entry: the unit's serial number (typed or scanned)
inline constexpr int PANEL_PORT_CHOICE = 25;   // list: the automatic search or a port to connect to
inline constexpr int PANEL_CONNECTION_INFO = 26; // text: the connection's baud rate and firmware

inline constexpr int MENUBAR = 1; // resource ID of the main menu bar
inline constexpr int MENUBAR_STATION = 6;
inline constexpr int MENUBAR_STATION_DETAILS = 7; // opens the Station Details panel
inline constexpr int MENUBAR_STATION_WRITE_PENDING =
    9; // writes the records that wait in the station's journal
inline constexpr int MENUBAR_HELP = 2;
inline constexpr int MENUBAR_HELP_QUICKSTART = 3;
inline constexpr int MENUBAR_HELP_MANUAL = 4;
inline constexpr int MENUBAR_HELP_ABOUT = 5;
inline constexpr int MENUBAR_HELP_VERIFY_RECORDS = 8; // verifies the records folder of the station
