// QMGen2_Log.h - IDs of the Session Log panel in QMGen2_Log.uir.
#pragma once

inline constexpr int LOG = 1;        // resource ID of the Session Log panel
inline constexpr int LOG_SEARCH = 2; // string entry: shows only the lines that hold its text
inline constexpr int LOG_SHOWN = 3;  // text: how many of the lines are shown
inline constexpr int LOG_LINES = 4;  // text box: the lines shown
inline constexpr int LOG_FILE = 5;   // text: where the lines are kept
inline constexpr int LOG_COPY = 6;   // button: copies the lines shown
inline constexpr int LOG_CLOSE = 7;  // button, also the close box
