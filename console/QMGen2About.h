// QMGen2About.h - the About panel (QMGen2_About.uir): software version,
// firmware version last read from the device, and the maker's contact block.
//
// The panel runs its own nested event loop, which serves the main panel too.
// One About panel is shown at a time. QUIT pressed while it is shown ends
// the program: the About loop ends first, then passes the quit on to the
// loop it was opened from.
#pragma once

// Handle of the About panel while it is shown, else 0 (or the negative
// result of a failed load).
extern int QMGen2_AboutPanelHandle;

// Loads and shows the About panel and runs its event loop until the panel is
// closed (its close button or close box) or QUIT is pressed; then discards
// it. Returns 0, or -1 when the panel cannot be loaded (nothing is shown).
// While a panel is already shown it only brings that panel to the front and
// returns 0.
int QMGen2AboutMain(void);

// Help menu item "About": QMGen2AboutMain, result ignored.
void MenuAboutCallBack(int menuBar, int menuItem, void *callbackData, int panel);

// The About panel's close button (and close box): on EVENT_COMMIT ends the
// About panel's loop. Returns 0.
int About_QuitCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
