// qmg2_approach_bench.cpp - the solution calibration's two approaches, side
// by side, on many device responses: one row per response and starting
// reading, the real program (start-up, Connect, Solution Calibration) on the
// in-memory platform in virtual time against the device model, once with
// each approach. Prints a Markdown table and a goal row; exits 0 when the
// goal is met, 1 when it is missed, 2 when a run could not be made.
//
// Columns per approach: adjustments (IDP=/DDP= commands sent), seconds of
// pauses (the 5 s after SDP=2 and 4 s after every adjustment), the outcome
// (the solution indicator: done, failed, stopped) and the final distance of
// the device's true reading from the band's centre (counts; "!" marks a
// done whose true reading lies outside the band).
#include "MemPlatform.h"
#include "calibration/CalibrationEvents.h"
#include "calibration/QMGen2Calibration.h"
#include "comm/HostDevComm.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "device/DeviceModel.h"
#include "platform/ui.h"
#include "programstate/QMGen2State.h"
#include "testinfo/QMGen2TestInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qmg2sim::DeviceConfig;

struct Response {
    const char *name;
    std::function<void(DeviceConfig &)> set;
    const char *current = "14.9"; // mA; with GB 25 the target is 672, the band 612..732
    uint32_t gb = 25;
    // A device that misleads (its reading moves at the save, it contradicts
    // its save): neither approach may end done unless it holds the band, and
    // which one happens to fail is no comparison.
    bool misleading = false;
};

struct Result {
    bool ran = false;
    int adjustments = 0;
    double seconds = 0; // virtual time from the press to the end of the run
    std::string outcome;
    long long distance = 0; // true reading - centre
    bool doneOutsideBand = false;
    int highestTotal = 0; // of the IDP and DDP totals over the run
};

// QMG2_BENCH_TRACE set: every step and reading of every run on stderr.
void Trace(const CalibrationEvent &event) {
    if (event.kind == CAL_EVENT_STEP)
        std::fprintf(stderr, " %s%d",
                     event.command == HOST_DEV_CMD_IDP   ? "IDP="
                     : event.command == HOST_DEV_CMD_DDP ? "DDP="
                                                         : "SDP/SV=",
                     event.n);
    else if (event.kind == CAL_EVENT_READING)
        std::fprintf(stderr, " [%u]", event.value);
    else if (event.kind == CAL_EVENT_END)
        std::fprintf(stderr, " end\n");
}

char programName[] = "QuillmereGen2";
char *programArgv[] = {programName, nullptr};

// One solution calibration in a fresh working directory.
Result RunOnce(const Response &response, int startReading, bool quick, const fs::path &scratch) {
    Result result;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    for (const char *file : {"QuillmereGen2.uir", "QMGen2_About.uir", "QMGen2_Station.uir"})
        fs::copy_file(fs::path(QMG2_SOURCE_DIR) / "resources" / file, scratch / file, ec);
    const fs::path previous = fs::current_path();
    fs::current_path(scratch);

    mem::Reset();
    DeviceConfig config;
    config.gb = response.gb;
    config.solutionReading = startReading;
    response.set(config);
    qmg2sim::DeviceModel device(config);
    mem::AttachDevice(1, &device);
    if (QMGen2_StartUp(1, programArgv) == 1) {
        if (quick)
            QMGEN2_Test_Info_SaveApproachQuick(1);
        if (std::getenv("QMG2_BENCH_TRACE") != nullptr)
            calibration::AddEventListener(Trace);
        ConnectToDeviceButtonCallback(QMGen2_PanelHandle, PANEL_CONNECT, EVENT_COMMIT, nullptr, 0, 0);
        if (QMGen2_DeviceConnected == 1) {
            const size_t before = device.commands().size();
            mem::SetEntryText(QMGen2_PanelHandle, PANEL_SOLUTION_CURRENT, response.current);
            const long long pressedAt = mem::NowMs();
            mem::Press(QMGen2_PanelHandle, PANEL_SOLUTION_CAL);
            result.seconds = (mem::NowMs() - pressedAt) / 1000.0;
            calibration::AdjustTotals totals;
            for (size_t i = before; i < device.commands().size(); ++i) {
                const std::string &c = device.commands()[i];
                const bool lowers = c.rfind("IDP=", 0) == 0;
                if (!lowers && c.rfind("DDP=", 0) != 0)
                    continue;
                ++result.adjustments;
                CountStep(&totals, lowers ? calibration::Direction::Lower : calibration::Direction::Raise,
                          std::atoi(c.c_str() + 4));
                result.highestTotal = std::max({result.highestTotal, totals.idp, totals.ddp});
            }
            const int colour = mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED);
            result.outcome = colour == 0x00FF00 ? "done" : colour == 0xFF0000 ? "failed" : "stopped";
            const calibration::SolutionCurrent current(std::strtof(response.current, nullptr));
            const calibration::SolutionBand band =
                calibration::SolutionBandFor(current.Counts().value_or(0), response.gb);
            result.distance = static_cast<long long>(device.reading()) - band.centre;
            const auto truth = static_cast<uint32_t>(device.reading());
            result.doneOutsideBand = result.outcome == "done" && (truth < band.lower || truth > band.upper);
            // A row whose run never reached the device's steps (an entry or
            // GB that the program refuses) measures nothing.
            result.ran = std::find(device.commands().begin() + static_cast<long>(before),
                                   device.commands().end(), "SDP=2") != device.commands().end();
        }
        QMGen2_ShutDown();
    }
    mem::Reset();
    fs::current_path(previous);
    fs::remove_all(scratch, ec);
    return result;
}

int Rank(const std::string &outcome) {
    return outcome == "done" ? 2 : outcome == "stopped" ? 1 : 0;
}

std::string Distance(const Result &r) {
    std::string text = (r.distance > 0 ? "+" : "") + std::to_string(r.distance);
    return r.doneOutsideBand ? text + " !" : text;
}

template <typename T> double Median(std::vector<T> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main() {
    const std::vector<Response> responses = {
        {"1 count/step", [](DeviceConfig &c) { c.countsPerStep = 1; }},
        {"2 counts/step", [](DeviceConfig &c) { c.countsPerStep = 2; }},
        {"3 counts/step", [](DeviceConfig &c) { c.countsPerStep = 3; }},
        {"4 counts/step", [](DeviceConfig &c) { c.countsPerStep = 4; }},
        {"1.5 counts/step", [](DeviceConfig &c) { c.countsPerStep = 1.5; }},
        {"2.5 counts/step", [](DeviceConfig &c) { c.countsPerStep = 2.5; }},
        {"3.3 counts/step", [](DeviceConfig &c) { c.countsPerStep = 3.3; }},
        {"saturating 150 (19.5 mA, GB 5)", [](DeviceConfig &c) { c.saturationCounts = 150; }, "19.5", 5},
        {"3/step saturating 300",
         [](DeviceConfig &c) {
             c.countsPerStep = 3;
             c.saturationCounts = 300;
         }},
        {"lag 30 %", [](DeviceConfig &c) { c.lagPercent = 30; }},
        {"3/step lag 60 %",
         [](DeviceConfig &c) {
             c.countsPerStep = 3;
             c.lagPercent = 60;
         }},
        {"drift +1/step", [](DeviceConfig &c) { c.driftPerStep = 1; }},
        {"drift -0.5/reading", [](DeviceConfig &c) { c.driftPerReading = -0.5; }},
        {"noise +-1", [](DeviceConfig &c) { c.noise = 1; }},
        {"3/step noise +-2",
         [](DeviceConfig &c) {
             c.countsPerStep = 3;
             c.noise = 2;
         }},
        {"noise +-3", [](DeviceConfig &c) { c.noise = 3; }},
        {"gain growing 1.5x a step", [](DeviceConfig &c) { c.gainGrowth = 1.5; }},
        {"dead band 5", [](DeviceConfig &c) { c.deadBandCounts = 5; }},
        {"3/step dead band 5",
         [](DeviceConfig &c) {
             c.countsPerStep = 3;
             c.deadBandCounts = 5;
         }},
        {"creep 30 %", [](DeviceConfig &c) { c.creepPercent = 30; }},
        // Misleading devices: neither approach may end done unless the device holds the band.
        {"shift -100 at the save", [](DeviceConfig &c) { c.shiftAtSave = -100; }, "14.9", 25, true},
        {"ERR after the save's ACK", [](DeviceConfig &c) { c.lineAfterSaveAck = "ERR"; }, "14.9", 25, true},
        {"noise +-4 at the edge", [](DeviceConfig &c) { c.noise = 4; }, "14.9", 85},
    };
    // Starting readings around the target 672 (band 612..732): below the
    // band, inside it below and above the centre, above the band. The
    // saturating row at 19.5 mA with GB 5 (target 987, band 927..1023) starts lower.
    const int starts[] = {560, 650, 700, 790};
    const int saturatedStarts[] = {850, 900, 950, 1010};

    const fs::path scratch = fs::temp_directory_path() / ("qmg2-approach-bench-" + std::to_string(getpid()));
    std::printf(
        "| device response | start | stages: adj. | total | time (s) | outcome | final | quick: adj. | "
        "total | time (s) | outcome | final |\n");
    std::printf("|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---|---:|\n");
    std::vector<int> stagesAdjustments, quickAdjustments;
    std::vector<double> stagesSeconds, quickSeconds; // of the runs that both approaches ended done
    int worseRows = 0, poorerOutcomes = 0, doneOutside = 0, pastLimit = 0, rows = 0;
    // QMG2_BENCH_ONLY set: only the responses whose name contains it.
    const char *only = std::getenv("QMG2_BENCH_ONLY");
    for (const Response &response : responses) {
        if (only != nullptr && std::string(response.name).find(only) == std::string::npos)
            continue;
        const bool saturated = std::string(response.current) != "14.9";
        for (int start : saturated ? saturatedStarts : starts) {
            const Result stages = RunOnce(response, start, false, scratch);
            const Result quick = RunOnce(response, start, true, scratch);
            if (!stages.ran || !quick.ran) {
                std::fprintf(
                    stderr,
                    "qmg2_approach_bench: %s from %d could not be run (the calibration never began)\n",
                    response.name, start);
                return 2;
            }
            ++rows;
            doneOutside += quick.doneOutsideBand + stages.doneOutsideBand;
            pastLimit += quick.highestTotal > QMGEN2_ADJUST_LIMIT;
            if (!response.misleading) {
                stagesAdjustments.push_back(stages.adjustments);
                quickAdjustments.push_back(quick.adjustments);
                worseRows += quick.adjustments > stages.adjustments + 1;
                poorerOutcomes += Rank(quick.outcome) < Rank(stages.outcome);
                if (stages.outcome == "done" && quick.outcome == "done") {
                    stagesSeconds.push_back(stages.seconds);
                    quickSeconds.push_back(quick.seconds);
                }
            }
            std::printf("| %s | %d | %d | %d | %.0f | %s | %s | %d | %d | %.0f | %s | %s |\n", response.name,
                        start, stages.adjustments, stages.highestTotal, stages.seconds,
                        stages.outcome.c_str(), Distance(stages).c_str(), quick.adjustments,
                        quick.highestTotal, quick.seconds, quick.outcome.c_str(), Distance(quick).c_str());
        }
    }
    const double stagesMedian = Median(stagesAdjustments);
    const double quickMedian = Median(quickAdjustments);
    const double ratio = stagesMedian > 0 ? quickMedian / stagesMedian : 0.0;
    const double stagesTime = Median(stagesSeconds), quickTime = Median(quickSeconds);
    const bool met = quickMedian <= 0.5 * stagesMedian && worseRows == 0 && poorerOutcomes == 0 &&
                     doneOutside == 0 && pastLimit == 0;
    std::printf("| **goal** | %d rows | median %.1f | | %.0f s | | | median %.1f (%.2fx) | | %.0f s (%.2fx) "
                "| | **%s** |\n",
                rows, stagesMedian, stagesTime, quickMedian, ratio, quickTime,
                stagesTime > 0 ? quickTime / stagesTime : 0.0, met ? "met" : "missed");
    std::printf(
        "\nGoal: the quick approach's median adjustments at most 0.5x the stages', no row more than one "
        "adjustment worse (here: %d), the outcome at least as good in every row (poorer here: %d; rows of "
        "misleading devices are not compared), no done outside the band by either approach (here: %d) and no "
        "total past %d by the quick approach (here: %d). The time is the median from the press to the end of "
        "the rows that both ended done.\n",
        worseRows, poorerOutcomes, doneOutside, QMGEN2_ADJUST_LIMIT, pastLimit);
    return met ? 0 : 1;
}
