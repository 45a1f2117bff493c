// QMGen2Help.h - the help menu items that open the product documents in the
// user's default web browser. Nothing is reported when no browser starts.
#pragma once

// Quick start guide: <document server>/t2/doc/manuals/998-2820.pdf
void MenuQuickStartGuideCallBack(int menuBar, int menuItem, void *callbackData, int panel);
// Software manual: <document server>/t2/doc/manuals/998-2821.pdf
void MenuSoftwareManualCallBack(int menuBar, int menuItem, void *callbackData, int panel);
