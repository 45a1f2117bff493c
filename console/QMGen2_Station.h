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
