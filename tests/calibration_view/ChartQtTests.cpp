// The chart control on Qt (offscreen): painting with no, one and many
// points, looked at through its pixels, and the chart and status line of
// the real main panel reached through the toolkit's operations.
#include "TestWorkDir.h"
#include "console/QMGen2Callbacks.h"
#include "platform/qt/QmChart.h"
#include "platform/qt/UiQt.h"
#include "platform/ui.h"
#include "programstate/QuillmereGen2.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// What Look() finds in one rendering. The row fields stay -1 when their colour never shows, so
// they mean something only once the matching count is above zero.
struct Pixels {
    int band = 0;       // pixels of the band colour
    int targetRows = 0; // rows that are mostly target colour
    int targetRow = -1; // the first of them
    int bandTop = -1;   // first and last row with band colour
    int bandBottom = -1;
    int points = 0; // pixels of the reading colour
};

// Renders the widget off screen and compares each pixel exactly with the chart's three colours.
// Blended edge pixels match none of them, so the counts are lower bounds of what was drawn.
Pixels Look(QmChart &chart) {
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Pixels seen;
    for (int y = 0; y < image.height(); ++y) {
        int target = 0;
        for (int x = 0; x < image.width(); ++x) {
            // RGB32 pixels carry 0xFF in the top byte; the mask leaves plain 0xRRGGBB for the
            // comparisons.
            const QRgb rgb = image.pixel(x, y) & 0xFFFFFF;
            if (rgb == QmChart::bandColor) {
                ++seen.band;
                if (seen.bandTop < 0)
                    seen.bandTop = y;
                seen.bandBottom = y;
            }
            target += rgb == QmChart::targetColor;
            seen.points += rgb == QmChart::pointColor;
        }
        // A row counts as target line only if over half of it has that colour, more than 200
        // pixels at width 400, so small marks in the same colour don't count.
        if (target > image.width() / 2) {
            if (seen.targetRow < 0)
                seen.targetRow = y;
            ++seen.targetRows;
        }
    }
    return seen;
}

// Gives the chart a band of 60 counts on either side of the target, then the readings in order.
// Only the first point is labelled SDP=2, which lets a test tell which label belongs to the last
// reading.
void Fill(QmChart &chart, const std::vector<double> &readings) {
    chart.setTarget(672);
    chart.setBandLower(612);
    chart.setBandUpper(732);
    for (size_t i = 0; i < readings.size(); ++i)
        chart.addPoint(readings[i], i == 0 ? QStringLiteral("SDP=2") : QStringLiteral("DDP=20"));
}

} // namespace

TEST(QmChartPaint, EmptyChartShowsOnlyItsAxes) {
    QmChart chart;
    chart.resize(400, 260);
    const Pixels seen = Look(chart);
    EXPECT_EQ(seen.band, 0);
    EXPECT_EQ(seen.targetRows, 0);
    EXPECT_EQ(seen.points, 0);
    EXPECT_EQ(chart.accessibleDescription(), "no readings");
}

TEST(QmChartPaint, BandTargetAndReadingsWithNoneOneAndManyPoints) {
    std::vector<double> many;
    // Climbs from 300 to 300 + 29 * 13 = 677, from below the band to just past the target.
    for (int i = 0; i < 30; ++i)
        many.push_back(300 + i * 13);
    const struct {
        const char *name;
        std::vector<double> readings;
        QSize size;
    } cases[] = {
        {"no points", {}, {400, 260}},
        {"one point", {300}, {400, 260}},
        {"thirty points", many, {400, 260}},
        {"thirty points, smallest size", many, {240, 160}},
        {"flat run", {640, 640, 640, 640}, {400, 260}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QmChart chart;
        chart.resize(c.size);
        Fill(chart, c.readings);
        const Pixels seen = Look(chart);
        // More than two full rows' worth of pixels: over 800 at width 400, over 480 at width 240.
        EXPECT_GT(seen.band, c.size.width() * 2) << "the band is shaded";
        ASSERT_GE(seen.targetRows, 1) << "the target is a line across the plot";
        EXPECT_LE(seen.targetRows, 3);
        // 672 lies in the middle of 612..732.
        EXPECT_GT(seen.targetRow, seen.bandTop);
        EXPECT_LT(seen.targetRow, seen.bandBottom);
        // Checks both directions: reading pixels must appear when there are readings, and must be
        // absent when there are none.
        EXPECT_EQ(seen.points > 0, !c.readings.empty());
    }
}

TEST(QmChartPaint, ReadingsFarFromTheTargetWidenTheScaleAndClearForgetsEverything) {
    QmChart chart;
    chart.resize(400, 260);
    // The middle value is 2^32 - 5. On a scale that reaches it, the 120 counts of the band shrink
    // to far less than one pixel row, so only the target line and the points are looked for.
    Fill(chart, {0, 4294967291.0, 1023}); // an RS reply of -5 reads as a huge unsigned count
    const Pixels wide = Look(chart);
    EXPECT_GT(wide.points, 0);
    EXPECT_GE(wide.targetRows, 1);
    // The description names the reading added last, not the largest, together with its label.
    EXPECT_EQ(chart.accessibleDescription(), "3 readings, last 1023 (DDP=20); target 672; band 612 to 732");

    chart.clear();
    const Pixels cleared = Look(chart);
    // None of the counts can be negative, so a zero sum means each one is zero.
    EXPECT_EQ(cleared.band + cleared.targetRows + cleared.points, 0);
    EXPECT_TRUE(chart.points().empty());
    EXPECT_FALSE(chart.target());
    EXPECT_FALSE(chart.bandLower());
}

// Loads the main panel and its menu bar for each test. The chart pointer is borrowed from the
// panel and must not be used after DiscardPanel.
class MainPanelView : public ::testing::Test {
  protected:
    void SetUp() override {
        int count = 0;
        const UiCallbackEntry *table = QMGen2_CallbackTable(&count);
        // The callback table is registered before the panel is loaded.
        SetUiCallbackTable(table, count);
        panel = LoadPanel(0, "QuillmereGen2.uir", PANEL);
        ASSERT_GT(panel, 0);
        ASSERT_GT(LoadMenuBar(panel, "QuillmereGen2.uir", MENUBAR), 0);
        // The cast gives null if the control's widget is no QmChart, which the assertion below
        // catches.
        chart = qobject_cast<QmChart *>(UiQt_ControlWidget(panel, PANEL_READING_CHART));
        ASSERT_NE(chart, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no panel to
        // discard.
        if (panel > 0)
            DiscardPanel(panel);
    }

    TestWorkDir dir{true};
    int panel = 0;
    QmChart *chart = nullptr;
};

TEST_F(MainPanelView, ChartTakesItsItemsThroughThePlotOperation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_TARGET, 672, nullptr), 0);
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_BAND_LOWER, 612, nullptr), 0);
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_BAND_UPPER, 732, nullptr), 0);
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_POINT, 300, "SDP=2"), 0);
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_POINT, 420, nullptr), 0);
    // Refused, and nothing changes.
    EXPECT_LT(PlotChartItem(panel, PANEL_READING_CHART, CHART_POINT, nan, "x"), 0);
    EXPECT_LT(PlotChartItem(panel, PANEL_READING_CHART, CHART_TARGET, INFINITY, nullptr), 0);
    EXPECT_LT(PlotChartItem(panel, PANEL_READING_CHART, 5, 1, nullptr), 0);
    EXPECT_LT(PlotChartItem(panel, PANEL_MESSAGES, CHART_POINT, 1, nullptr), 0);
    EXPECT_LT(PlotChartItem(panel, 99, CHART_POINT, 1, nullptr), 0);

    // Still two points: the refused NaN added none, and the refused infinity left the target at
    // 672.
    ASSERT_EQ(chart->points().size(), 2u);
    EXPECT_EQ(chart->points()[0].label, "SDP=2");
    EXPECT_EQ(chart->points()[1].value, 420);
    EXPECT_EQ(chart->points()[1].label, "");
    EXPECT_EQ(chart->target(), 672);
    EXPECT_EQ(chart->bandLower(), 612);
    EXPECT_EQ(chart->bandUpper(), 732);

    // Clearing takes no value, so the NaN refused for a point is accepted here.
    EXPECT_EQ(PlotChartItem(panel, PANEL_READING_CHART, CHART_CLEAR, nan, nullptr), 0);
    EXPECT_TRUE(chart->points().empty());
    EXPECT_FALSE(chart->target());
}

TEST_F(MainPanelView, ChartSitsBesideTheMessageBoxWithTheStatusLineUnderIt) {
    QWidget *top = UiQt_PanelWidget(panel);
    DisplayPanel(panel);
    // The layout must have run before positions are read; the rectangles are then mapped to the
    // panel's coordinates so that they can be compared.
    QApplication::processEvents();
    auto *messages = UiQt_ControlWidget(panel, PANEL_MESSAGES);
    auto *status = qobject_cast<QLabel *>(UiQt_ControlWidget(panel, PANEL_READING_STATUS));
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(status, nullptr);
    const QRect box(messages->mapTo(top, QPoint(0, 0)), messages->size());
    const QRect plot(chart->mapTo(top, QPoint(0, 0)), chart->size());
    const QRect line(status->mapTo(top, QPoint(0, 0)), status->size());
    EXPECT_GT(plot.left(), box.right()) << "beside the message box, on its right";
    // The two vertical ranges need only overlap; their edges need not line up.
    EXPECT_TRUE(plot.top() < box.bottom() && box.top() < plot.bottom()) << "at the same height";
    EXPECT_GE(line.top(), plot.bottom());
    EXPECT_GE(plot.width(), 380);
    EXPECT_GE(plot.height(), 200);
    EXPECT_TRUE(top->rect().contains(plot.united(line)));
    // The resource's size leaves every control its room.
    EXPECT_LE(top->minimumSizeHint().height(), top->height());
    EXPECT_LE(top->minimumSizeHint().width(), top->width());

    EXPECT_EQ(SetCtrlVal(panel, PANEL_READING_STATUS, "DDP=20, reading 612, target 672"), 0);
    EXPECT_EQ(status->text(), "DDP=20, reading 612, target 672");
    EXPECT_EQ(chart->xTitle(), "Step");
    EXPECT_FALSE(chart->accessibleName().isEmpty());
}
