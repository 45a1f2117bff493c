// QMGen2_Station.h - IDs of the Station Details panel in QMGen2_Station.uir.
#pragma once

inline constexpr int STATION = 1; // resource ID of the Station Details panel
inline constexpr int STATION_OPERATOR_NAME = 2;
inline constexpr int STATION_PRODUCT_NAME = 3;
inline constexpr int STATION_PART_NUMBER = 4;
inline constexpr int STATION_CERTIFICATE_LOCATION = 5;
inline constexpr int STATION_BROWSE = 6;
inline constexpr int STATION_MESSAGE = 7; // text: why OK saved nothing, or why it waits
inline constexpr int STATION_OK = 8;
inline constexpr int STATION_CANCEL = 9;           // also the panel's close box
inline constexpr int STATION_APPROACH = 10;        // text: the approach chosen ("as specified", "quick")
inline constexpr int STATION_APPROACH_CHANGE = 11; // button: chooses the other approach
inline constexpr int STATION_REFERENCE_ID = 12;    // entry: the reference meter's ID
inline constexpr int STATION_REFERENCE_DUE = 13;   // entry: its calibration due date, YYYY-MM-DD
inline constexpr int STATION_SERIAL_REQUIRED = 14; // text: whether a run needs the unit's serial number
inline constexpr int STATION_SERIAL_CHANGE = 15;   // button: the other choice
inline constexpr int STATION_OVERDUE = 16;         // text: what an overdue reference meter makes of a run
inline constexpr int STATION_OVERDUE_CHANGE = 17;  // button: the other choice
