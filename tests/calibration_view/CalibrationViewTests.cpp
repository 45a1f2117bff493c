// The live view of a calibration on the in-memory platform: the real
// start-up, connection and procedures against the device model on COM1.
// What the chart receives is compared with what the device was sent and
// what a second model answers to the same commands.
#include "MemPlatform.h"
#include "ProgramFixture.h"
#include "calibration/CalibrationEvents.h"
#include "console/QMGen2Connection.h"
#include "console/QMGen2Main.h"
#include "platform/ui.h"
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct Exchange {
    std::string command;
    std::string reply;
};

// A chart call as text: "clear", "target 672", "lower 612", "upper 732",
// "point 300 SDP=2".
std::string Describe(const mem::ChartCall &call) {
    static const char *const names[] = {"clear", "target", "lower", "upper", "point"};
    std::string text = names[call.kind];
    if (call.kind != CHART_CLEAR)
        text += " " + std::to_string(static_cast<long long>(call.value));
    if (call.kind == CHART_POINT && !call.label.empty())
        text += " " + call.label;
    return text;
}

std::vector<std::string> statusAfterEach; // the status line after every calibration event

void RecordStatus(const CalibrationEvent &) {
    statusAfterEach.push_back(mem::TextOf(QMGen2_PanelHandle, PANEL_READING_STATUS));
}

class CalibrationViewTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        statusAfterEach.clear();
    }

    void TearDown() override {
        ProgramTest::TearDown();
        calibration::RemoveEventListeners();
    }

    void connect(const qmg2sim::DeviceConfig &deviceConfig) {
        config = deviceConfig;
        device = &attachDevice(1, config);
        ASSERT_NO_FATAL_FAILURE(startUp());
        // After the view's listener, which start-up registered.
        calibration::AddEventListener(RecordStatus);
        ConnectToDeviceButtonCallback(QMGen2_PanelHandle, PANEL_CONNECT, EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_EQ(QMGen2_DeviceConnected, 1);
    }

    void runSolution(const std::string &entry) {
        typeSolutionCurrent(entry);
        press(PANEL_SOLUTION_CAL);
    }

    Strings chart() const {
        Strings out;
        for (const mem::ChartCall &call : mem::ChartCalls(QMGen2_PanelHandle, PANEL_READING_CHART))
            out.push_back(Describe(call));
        return out;
    }

    std::string status() const { return mem::TextOf(QMGen2_PanelHandle, PANEL_READING_STATUS); }

    // The commands the device got from index `from` on, each with the reply
    // text that a fresh model gives to the same command sequence.
    std::vector<Exchange> replayFrom(size_t from) const {
        qmg2sim::DeviceModel replay(config);
        std::vector<Exchange> out;
        const Strings &sent = device->commands();
        for (size_t i = 0; i < sent.size(); ++i) {
            std::string reply;
            for (const qmg2sim::SimOutput &piece : replay.feed(sent[i] + "\r", 2400))
                reply += piece.bytes;
            if (i >= from)
                out.push_back({sent[i], reply.substr(0, reply.find('\r'))});
        }
        return out;
    }

    // What the chart should have received for those commands: a point for
    // every RS with its reading (the read-back after SV= too), labelled with
    // the set-up, adjustment or save command before it.
    Strings pointsFrom(size_t from) const {
        Strings points;
        std::string label;
        for (const Exchange &e : replayFrom(from)) {
            if (e.command == "RS") {
                points.push_back("point " + e.reply + (label.empty() ? "" : " " + label));
                label.clear();
            } else if (e.command != "GB") {
                label = e.command;
            }
        }
        return points;
    }

    qmg2sim::DeviceConfig config;
    qmg2sim::DeviceModel *device = nullptr;
};

Strings operator+(Strings a, const Strings &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A run through the stages: 14.9 mA with GB 25 is the target 672, band 612
// to 732; the noisy reading starts at 300 and moves 6 counts a step (DDP=40,
// DDP=10 twice, then the fine approach).
qmg2sim::DeviceConfig StagedSolutionDevice() {
    qmg2sim::DeviceConfig c;
    c.solutionReading = 300;
    c.countsPerStep = 6;
    c.noise = 2;
    c.seed = 7;
    return c;
}

} // namespace

TEST_F(CalibrationViewTest, SolutionRunSendsTheTargetBandAndEveryReadingInOrder) {
    ASSERT_NO_FATAL_FAILURE(connect(StagedSolutionDevice()));
    const size_t connectCommands = device->commands().size();
    runSolution("14.9");
    ASSERT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED), VAL_GREEN);

    const Strings points = pointsFrom(connectCommands);
    ASSERT_GE(points.size(), 6u) << "the run should pass through several stages";
    EXPECT_EQ(points.front().rfind("point ", 0), 0u);
    EXPECT_NE(points.front().find(" SDP=2"), std::string::npos);
    EXPECT_EQ(chart(), (Strings{"clear", "target 672", "lower 612", "upper 732"} + points));
}

TEST_F(CalibrationViewTest, StatusLineShowsTheStepInProgressTheLatestReadingAndTheTarget) {
    qmg2sim::DeviceConfig c;
    c.solutionReading = 560; // below the band; DDP=10 then single steps
    c.countsPerStep = 3;
    ASSERT_NO_FATAL_FAILURE(connect(c));
    const size_t connectCommands = device->commands().size();
    runSolution("14.9");

    // Begin empties the line; the approach, the entry and GB add nothing,
    // the band the target. Then each step shows its command, each RS its
    // reading.
    Strings expected = {"", "", "", "", "target 672"};
    std::string command, reading;
    ASSERT_EQ(device->commands().at(connectCommands), "GB");
    for (const Exchange &e : replayFrom(connectCommands + 1)) {
        if (e.command == "RS")
            reading = e.reply;
        else
            command = e.command;
        expected.push_back(command + (reading.empty() ? "" : ", reading " + reading) + ", target 672");
    }
    expected.push_back(expected.back()); // the read-back's summary changes nothing,
    expected.push_back(expected.back()); // nor does the end
    EXPECT_EQ(statusAfterEach, expected);
    EXPECT_EQ(status().rfind("SV=2, reading ", 0), 0u) << status();
}

TEST_F(CalibrationViewTest, BlankRunShowsItsAcceptanceBandWithoutATarget) {
    ASSERT_NO_FATAL_FAILURE(connect({})); // reading 120, 2 counts a step: 120, 80, 40, 0
    mem::Press(QMGen2_PanelHandle, PANEL_BLANK_CAL);
    ASSERT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_BLANK_CAL_LED), VAL_GREEN);
    EXPECT_EQ(chart(), (Strings{"clear", "lower 0", "upper 30", "point 120 SDP=1", "point 80 IDP=20",
                                "point 40 IDP=20", "point 0 IDP=20", "point 0 SV=1", "point 0", "point 0"}));
    EXPECT_EQ(status(), "SV=1, reading 0, limit 30");
}

TEST_F(CalibrationViewTest, ChartKeepsTheLastRunAfterItsEndAndIsClearedWhenTheNextBegins) {
    ASSERT_NO_FATAL_FAILURE(connect(StagedSolutionDevice()));
    mem::Press(QMGen2_PanelHandle, PANEL_BLANK_CAL);
    const Strings blank = chart();
    const std::string blankStatus = status();
    ASSERT_EQ(blank.front(), "clear");

    mem::RunFor(60000); // the operator looks at it for a minute
    EXPECT_EQ(chart(), blank);
    EXPECT_EQ(status(), blankStatus);

    const size_t before = device->commands().size();
    runSolution("14.9");
    const Strings all = chart();
    ASSERT_GT(all.size(), blank.size());
    EXPECT_EQ(Strings(all.begin(), all.begin() + static_cast<long>(blank.size())), blank);
    EXPECT_EQ(Strings(all.begin() + static_cast<long>(blank.size()), all.end()),
              (Strings{"clear", "target 672", "lower 612", "upper 732"} + pointsFrom(before)));
}

TEST_F(CalibrationViewTest, RunThatFailsBeforeAnyReadingClearsTheChartAndKeepsItEmpty) {
    ASSERT_NO_FATAL_FAILURE(connect({}));
    mem::Press(QMGen2_PanelHandle, PANEL_BLANK_CAL);
    runSolution("abc"); // the invalid-entry popup, nothing sent
    EXPECT_EQ(chart().back(), "clear");
    EXPECT_EQ(status(), "");
}

TEST_F(CalibrationViewTest, OlderResourceWithoutTheViewStillCalibratesTheSameWay) {
    // A working directory may hold a resource from before the chart.
    std::string uir = dir->read("QuillmereGen2.uir");
    for (const char *name : {"readingChart", "readingStatus"}) {
        const size_t widget = uir.rfind("<widget", uir.find(std::string("name=\"") + name + "\""));
        const size_t end = uir.find("</widget>", widget) + 9;
        ASSERT_NE(widget, std::string::npos);
        uir.erase(widget, end - widget);
    }
    // The layout items that held them go too (an empty item is no resource).
    uir = std::regex_replace(uir, std::regex("<item[^>]*>\\s*</item>"), "");
    dir->write("QuillmereGen2.uir", uir);

    ASSERT_NO_FATAL_FAILURE(connect(StagedSolutionDevice()));
    ASSERT_FALSE(mem::ControlExists(QMGen2_PanelHandle, PANEL_READING_CHART));
    runSolution("14.9");
    EXPECT_EQ(mem::OnColor(QMGen2_PanelHandle, PANEL_SOLUTION_CAL_LED), VAL_GREEN);
    EXPECT_EQ(messages(), kSolutionDoneText);
}

TEST(ChartOperationInMemory, RecordsWhatAChartAcceptsAndRefusesTheRest) {
    mem::Reset();
    TestWorkDir dir(true);
    SetUiCallbackTable(nullptr, 0);
    dir.write("chart.uir", R"(<ui version="4.0"><widget class="QWidget" name="p">
        <property name="ctrlId"><number>1</number></property>
        <widget class="QmChart" name="c"><property name="ctrlId"><number>2</number></property></widget>
        <widget class="QLabel" name="l"><property name="ctrlId"><number>3</number></property></widget>
        </widget></ui>)");
    const int panel = LoadPanel(0, "chart.uir", 1);
    ASSERT_GT(panel, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int control, kind;
        double value;
        const char *label;
        int result;
    } calls[] = {
        {2, CHART_CLEAR, nan, nullptr, 0},
        {2, CHART_TARGET, 672, nullptr, 0},
        {2, CHART_POINT, 300, "SDP=2", 0},
        {2, CHART_POINT, 301, nullptr, 0},
        {2, CHART_POINT, nan, "x", -1},
        {2, CHART_BAND_UPPER, INFINITY, nullptr, -1},
        {2, 5, 1, nullptr, -1},
        {2, -1, 1, nullptr, -1},
        {3, CHART_POINT, 1, nullptr, -1},
        {9, CHART_POINT, 1, nullptr, -1},
    };
    for (const auto &c : calls)
        EXPECT_EQ(PlotChartItem(panel, c.control, c.kind, c.value, c.label), c.result)
            << c.control << " " << c.kind << " " << c.value;
    Strings recorded;
    for (const mem::ChartCall &call : mem::ChartCalls(panel, 2))
        recorded.push_back(Describe(call));
    EXPECT_EQ(recorded, (Strings{"clear", "target 672", "point 300 SDP=2", "point 301"}));
    EXPECT_TRUE(mem::ChartCalls(panel, 3).empty());
    EXPECT_EQ(mem::TextOf(panel, 2), ""); // a chart has no text
    mem::Reset();
}
