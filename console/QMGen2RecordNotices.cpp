// QMGen2RecordNotices.cpp - the records' notices on the main panel.
#include "console/QMGen2RecordNotices.h"

#include "console/QMGen2SessionLog.h"

#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"
#include "records/RecordNotices.h"
#include "records/RunFacts.h"

#include <cstdio>
#include <cstring>

namespace {

void RunBegan(void) {
    SetCtrlVal(QMGen2_PanelHandle, PANEL_RECORD_STATUS, "");
}

void NotWritten(RecordItem item, const char *location, const char *why) {
    const char *what = item == RECORD_ITEM_CERTIFICATE ? QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN
                                                       : QMGEN2_TEXT_RECORD_NOT_WRITTEN;
    char line[QMGEN2_MESSAGE_TEXT_SIZE + CALIBRATION_SETTING_SIZE];
    std::snprintf(line, sizeof line, "\n%s%s", what, location);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, line);
    // The same in red beside the outcome, with the reason; a second line
    // (certificate and row) goes under the first.
    char status[2 * (QMGEN2_MESSAGE_TEXT_SIZE + 2 * CALIBRATION_SETTING_SIZE)] = "";
    if (GetCtrlVal(QMGen2_PanelHandle, PANEL_RECORD_STATUS, status, sizeof status / 2) < 0)
        status[0] = '\0';
    const size_t used = std::strlen(status);
    std::snprintf(status + used, sizeof status - used, "%s%s%s", used > 0 ? "\n" : "", what,
                  why != nullptr && why[0] != '\0' ? why : location);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_RECORD_STATUS, status);
    QMGen2Log_Error(status + used + (used > 0 ? 1 : 0));
}

void ReferenceOverdue(const char *verdict) {
    char line[sizeof QMGEN2_TEXT_REFERENCE_OVERDUE_LINE + 64];
    line[0] = '\n';
    std::snprintf(line + 1, sizeof line - 1, QMGEN2_TEXT_REFERENCE_OVERDUE_LINE, verdict);
    SetCtrlVal(QMGen2_PanelHandle, PANEL_MESSAGES, line);
}

} // namespace

void QMGen2RecordNotices_Install(void) {
    RecordNotices notices;
    notices.runBegan = RunBegan;
    notices.notWritten = NotWritten;
    notices.referenceOverdue = ReferenceOverdue;
    RecordNotices_Install(notices);
}
