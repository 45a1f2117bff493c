// QMGen2About.cpp - the About panel.
#include "console/QMGen2About.h"

#include "programstate/QMGen2Texts.h"

#include "console/QMGen2Contact.h"
#include "console/QMGen2Main.h"
#include "console/QMGen2_About.h"
#include "platform/ui.h"

#include <cstdio>

int QMGen2_AboutPanelHandle = 0;

namespace {

const char aboutResourceFile[] = "QMGen2_About.uir";

struct VersionLine {
    int control;
    const char *format; // "%s" takes the value
    const char *value;
};

// Read each time the panel opens: a shown panel does not follow later changes.
const VersionLine versionLines[] = {
    {ABOUT_SOFTWARE_VERSION, QMGEN2_TEXT_ABOUT_SOFTWARE, QMGen2_SoftwareVersionStr},
    {ABOUT_FIRMWARE_VERSION, QMGEN2_TEXT_ABOUT_FIRMWARE, QMGen2_FirmwareVersionStr},
};

} // namespace

int QMGen2AboutMain(void) {
    if (QMGen2_AboutPanelHandle > 0) {
        DisplayPanel(QMGen2_AboutPanelHandle);
        return 0;
    }
    // A dialog of the main window: kept above it, and minimised and closed with it.
    QMGen2_AboutPanelHandle = LoadPanel(QMGen2_PanelHandle, aboutResourceFile, ABOUT);
    if (QMGen2_AboutPanelHandle < 0)
        return -1;
    DisplayPanel(QMGen2_AboutPanelHandle);
    SetPanelAttribute(QMGen2_AboutPanelHandle, ATTR_CLOSE_CTRL, ABOUT_CLOSE);

    for (const VersionLine &line : versionLines) {
        char text[64];
        std::snprintf(text, sizeof text, line.format, line.value);
        SetCtrlVal(QMGen2_AboutPanelHandle, line.control, text);
    }
    SetCtrlVal(QMGen2_AboutPanelHandle, ABOUT_CONTACT_INFO, QMGEN2_CONTACT_INFO);

    RunUserInterface();

    DiscardPanel(QMGen2_AboutPanelHandle);
    QMGen2_AboutPanelHandle = 0;
    // QUIT ended only this loop; the loop the menu ran from must end as well.
    if (QMGen2_QuitRequest == 1)
        QuitUserInterface(0);
    return 0;
}

void MenuAboutCallBack(int, int, void *, int) {
    QMGen2AboutMain();
}

int About_QuitCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT)
        QuitUserInterface(0);
    return 0;
}
