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
#include <initializer_list>
#include <string>

namespace {

void RunBegan(void) {
    SetCtrlVal(QMGen2_PanelHandle, PANEL_RECORD_STATUS, "");
}

// A line in the message box after the outcome, "<what><location>", and the
// same in red beside it with the reason; a second line goes under the first.
void Tell(const char *what, const char *location, const char *why) {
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

void NotWritten(RecordItem item, const char *location, const char *why) {
    Tell(item == RECORD_ITEM_CERTIFICATE ? QMGEN2_TEXT_CERTIFICATE_NOT_WRITTEN
                                         : QMGEN2_TEXT_RECORD_NOT_WRITTEN,
         location, why);
}

// `text` with its %d (`count`) and %s (`value`) filled in.
std::string Filled(const char *text, int count, const char *value) {
    std::string line;
    for (const char *c = text; *c != '\0'; ++c) {
        if (c[0] == '%' && (c[1] == 'd' || c[1] == 's')) {
            line += c[1] == 'd' ? std::to_string(count) : std::string(value != nullptr ? value : "");
            ++c;
        } else {
            line += *c;
        }
    }
    return line;
}

// A popup of the lines given, one under the other.
void Popup(const char *title, std::initializer_list<std::string> lines) {
    std::string message;
    for (const std::string &line : lines)
        message += (message.empty() ? "" : "\n") + line;
    QMGen2_MessagePopup(title, message.c_str());
}

// The run's record waits in the journal: the operator learns it now, and why.
void Pending(const char *location, const char *why) {
    Tell(QMGEN2_TEXT_RECORD_PENDING, location, why);
    Popup(QMGEN2_TEXT_PENDING_TITLE,
          {Filled(QMGEN2_TEXT_PENDING_RUN, 0, location), why, QMGEN2_TEXT_PENDING_WHEN});
}

void Lost(const char *location, const char *why, const char *notKept) {
    Popup(QMGEN2_TEXT_LOST_TITLE, {Filled(QMGEN2_TEXT_RECORD_LOST, 0, location), why,
                                   QMGEN2_TEXT_RECORD_NOT_KEPT, notKept, QMGEN2_TEXT_RECORD_BY_HAND});
}

void Tried(int written, int left, const char *location, const char *why, bool asked) {
    if (left > 0)
        Popup(QMGEN2_TEXT_PENDING_TITLE,
              {Filled(QMGEN2_TEXT_PENDING_LEFT, left, location), why, QMGEN2_TEXT_PENDING_LEFT_WHEN});
    else if (asked && written > 0)
        Popup(QMGEN2_TEXT_PENDING_TITLE, {Filled(QMGEN2_TEXT_PENDING_WRITTEN, written, nullptr)});
    else if (asked)
        Popup(QMGEN2_TEXT_PENDING_TITLE, {QMGEN2_TEXT_PENDING_NONE});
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
    notices.pending = Pending;
    notices.lost = Lost;
    notices.tried = Tried;
    notices.referenceOverdue = ReferenceOverdue;
    RecordNotices_Install(notices);
}
