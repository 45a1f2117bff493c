// QMGen2CalibrationView.cpp - turns the calibration's events into the chart and
// the status line of the main panel.
//
// Invariant: the module state describes the run on the chart: it is reset
// together with the chart at each begin and left alone at the end.
#include "console/QMGen2CalibrationView.h"

#include "calibration/CalibrationEvents.h"
#include "comm/HostDevComm.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "programstate/QMGen2Texts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int commandTextSize = 24; // "DDP=" and a payload of up to 11 characters, with room
constexpr int statusTextSize = 80;

struct ViewState {
    char command[commandTextSize]; // the step in progress, "" before the first
    char label[commandTextSize];   // the command the next reading follows
    bool haveReading;
    uint32_t reading;
    bool haveTarget;
    const char *targetFormat; // "target %u" or "limit %u"
    uint32_t target;
};

ViewState view = {};

void Plot(int kind, double value, const char *label = nullptr) {
    PlotChartItem(QMGen2_PanelHandle, PANEL_READING_CHART, kind, value, label);
}

// Appends ", " and the part (or only the part, first) to the status text.
void AppendPart(char *text, size_t size, const char *part) {
    const size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, "%s%s", used > 0 ? ", " : "", part);
}

void ShowStatus(void) {
    char text[statusTextSize] = "";
    char part[commandTextSize + 16];
    if (view.command[0] != '\0')
        AppendPart(text, sizeof text, view.command);
    if (view.haveReading) {
        std::snprintf(part, sizeof part, QMGEN2_TEXT_VIEW_READING, static_cast<unsigned>(view.reading));
        AppendPart(text, sizeof text, part);
    }
    if (view.haveTarget) {
        std::snprintf(part, sizeof part, view.targetFormat, static_cast<unsigned>(view.target));
        AppendPart(text, sizeof text, part);
    }
    SetCtrlVal(QMGen2_PanelHandle, PANEL_READING_STATUS, text);
}

void Begin(int procedure) {
    view = {};
    Plot(CHART_CLEAR, 0);
    if (procedure == QMGEN2_PROC_BLANK) {
        Plot(CHART_BAND_LOWER, 0);
        Plot(CHART_BAND_UPPER, QMGEN2_BLANK_ACCEPTED);
        view.haveTarget = true;
        view.targetFormat = QMGEN2_TEXT_VIEW_LIMIT;
        view.target = QMGEN2_BLANK_ACCEPTED;
    }
    ShowStatus();
}

void Band(const CalibrationEvent &event) {
    Plot(CHART_TARGET, event.target);
    Plot(CHART_BAND_LOWER, event.lower);
    Plot(CHART_BAND_UPPER, event.upper);
    view.haveTarget = true;
    view.targetFormat = QMGEN2_TEXT_VIEW_TARGET;
    view.target = event.target;
    ShowStatus();
}

void Step(const CalibrationEvent &event) {
    const char *word = comm::CommandPrefix(event.command);
    if (word == nullptr)
        return;
    std::snprintf(view.command, sizeof view.command, "%s%d", word, event.n);
    // The readings after SV= are its read-back.
    std::snprintf(view.label, sizeof view.label, "%s", view.command);
    ShowStatus();
}

void Reading(uint32_t value) {
    Plot(CHART_POINT, value, view.label);
    view.label[0] = '\0';
    view.haveReading = true;
    view.reading = value;
    ShowStatus();
}

} // namespace

void QMGen2CalibrationView_OnEvent(const CalibrationEvent &event) {
    switch (event.kind) {
    case CAL_EVENT_BEGIN:
        Begin(event.procedure);
        break;
    case CAL_EVENT_BAND:
        Band(event);
        break;
    case CAL_EVENT_STEP:
        Step(event);
        break;
    case CAL_EVENT_READING:
        Reading(event.value);
        break;
    default:
        break; // the end among them: the chart keeps the finished run
    }
}
