// QMGen2_About.h - IDs of the About panel in QMGen2_About.uir.
#pragma once

inline constexpr int ABOUT = 1; // resource ID of the About panel
inline constexpr int ABOUT_CLOSE = 2;
inline constexpr int ABOUT_FIRMWARE_VERSION = 3;
inline constexpr int ABOUT_SOFTWARE_VERSION = 4;
inline constexpr int ABOUT_CONTACT_INFO = 5;
