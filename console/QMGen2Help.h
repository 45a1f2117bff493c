// QMGen2Help.h - the help menu items that open the product documents: the
// quick start guide (998-2820.pdf) and the software manual (998-2821.pdf).
//
// With no document server configured (CMake cache variable QMG2_DOC_SERVER,
// empty by default) each item opens the installed local PDF in the desktop's
// viewer, found relative to the program: beside it (Windows), in
// ../share/doc/quillmere-gen2 (an installation) or in ../docs (the build
// tree). With a server set, the item opens <server>/t2/doc/manuals/<file>
// in the browser. When no viewer can be started for a local PDF, or its
// opener reports afterwards that it failed, a popup names the file with its
// full path; nothing is reported when no file is found or the browser fails.
#pragma once

// Scheme and host of the document server, "" for none: the build's
// QMG2_DOC_SERVER unless changed before a help item is chosen.
extern const char *QMGen2_DocumentServer;

void MenuQuickStartGuideCallBack(int menuBar, int menuItem, void *callbackData, int panel);
void MenuSoftwareManualCallBack(int menuBar, int menuItem, void *callbackData, int panel);

// Help > Verify Records...: verifies the records folder that the settings
// file names (CalibrationRecord_Verify) and shows what it found in a popup:
// every finding and the summary, then the first rows found intact.
void MenuVerifyRecordsCallBack(int menuBar, int menuItem, void *callbackData, int panel);

// Station > Write Pending Records: writes what waits in the station's
// journal to its folders now (CalibrationRecord_WritePending) and says in a
// popup what was written and what still waits, and why.
void MenuWritePendingRecordsCallBack(int menuBar, int menuItem, void *callbackData, int panel);

// "QuillmereGen2 --verify-records FOLDER": the same check without any
// window, its report on standard output; returns the exit code
// (CALIBRATION_VERIFY_INTACT 0, _FINDINGS 1, _CANNOT 2, also for a wrong
// command line, with a usage line on standard error).
int QMGen2_VerifyRecordsCommand(int argc, char *argv[]);

// "QuillmereGen2 --export-key", run in the station's working directory:
// prints the line that registers the station's public key with the quality
// office ("ed25519 <key> <working directory>"; the key is made when the
// station has none yet) and its fingerprint on a second line, "#
// fingerprint ...". Returns 0, or 2 with the reason on standard error.
int QMGen2_ExportKeyCommand(int argc, char *argv[]);
