// QmChart.cpp - the chart control: scaling, painting and accessible state.
#include "QmChart.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

struct Range {
    double lo;
    double hi;
};

constexpr int minXSteps = 5;    // the x axis shows at least steps 0 to 5
constexpr double minYSpan = 20; // counts; a flat run still gets a readable axis
constexpr int markerRadius = 3; // pixels
constexpr int labelGap = 5;     // pixels between a marker and its label
constexpr int tickLength = 4;   // pixels
constexpr int outerMargin = 6;  // pixels around everything
constexpr int yTicksWanted = 5; // where the chart is tall enough for them
constexpr int xTicksWanted = 8;

const QColor gridColor(0xE4, 0xE4, 0xE4);
const QColor frameColor(0x90, 0x90, 0x90);
const QColor bandEdgeColor(0x7C, 0xC0, 0x7C);

// 1, 2 or 5 times a power of ten, at least `raw`.
double niceStep(double raw) {
    if (!(raw > 0))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * magnitude;
}

QString number(double value) {
    return QString::number(value, 'g', 10);
}

// y: every value shown (readings, target, band), padded, on round ticks.
Range valueRange(const QmChart &chart, int ticksWanted, double &yStep) {
    std::vector<double> values;
    for (const QmChart::Point &point : chart.points())
        values.push_back(point.value);
    for (const std::optional<double> &v : {chart.target(), chart.bandLower(), chart.bandUpper()})
        if (v)
            values.push_back(*v);
    Range y{0, 100};
    if (!values.empty()) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        y = {*lo, *hi};
        if (y.hi - y.lo < minYSpan) {
            const double middle = (y.hi + y.lo) / 2;
            y = {middle - minYSpan / 2, middle + minYSpan / 2};
        }
        const double pad = (y.hi - y.lo) * 0.12;
        const bool nonNegative = *lo >= 0;
        y = {y.lo - pad, y.hi + pad};
        if (nonNegative)
            y.lo = std::max(y.lo, 0.0);
    }
    yStep = niceStep((y.hi - y.lo) / ticksWanted);
    return {std::floor(y.lo / yStep) * yStep, std::ceil(y.hi / yStep) * yStep};
}

// Where everything goes, from the content and the widget's size.
struct Layout {
    Range y;          // counts, from the plot's bottom to its top
    double yStep = 1; // counts between y ticks
    int lastStep = 0; // the x axis runs from step 0 to this
    int xStep = 1;    // steps between x ticks
    QRect plot;
    int widestTick = 0;   // pixels: the widest y tick label
    int xPad = 0;         // pixels from the plot's sides to the first and last step
    double spacing = 0;   // pixels between steps
    QFont small;          // the readings' labels
    bool upright = false; // labels turned upright, as side by side they would not fit
    bool sparse = false;  // even upright ones would touch: repeats are left out

    int yPixel(double v) const {
        return static_cast<int>(std::lround(plot.bottom() - (v - y.lo) / (y.hi - y.lo) * plot.height()));
    }
    double xPixel(double step) const { return plot.left() + xPad + step * spacing; }
};

// The layout, or nothing when the widget is too small for a plot.
std::optional<Layout> layOut(const QmChart &chart) {
    Layout l;
    // A short chart (a small window) gets fewer y ticks, two text lines apart.
    const QFontMetrics fm = chart.fontMetrics();
    const int ticksThatFit = std::max(2, chart.height() / (3 * std::max(1, fm.height())));
    l.y = valueRange(chart, std::min(yTicksWanted, ticksThatFit), l.yStep);
    const std::vector<QmChart::Point> &points = chart.points();
    l.lastStep = std::max(minXSteps, static_cast<int>(points.size()) - 1);
    l.xStep = std::max(1, static_cast<int>(niceStep(double(l.lastStep) / xTicksWanted)));

    // The plot area leaves room for the tick labels and the titles.
    for (double v = l.y.lo; v <= l.y.hi + l.yStep / 2; v += l.yStep)
        l.widestTick = std::max(l.widestTick, fm.horizontalAdvance(number(v)));
    const int left =
        outerMargin + (chart.yTitle().isEmpty() ? 0 : fm.height() + 4) + l.widestTick + tickLength + 2;
    const int bottom =
        outerMargin + (chart.xTitle().isEmpty() ? 0 : fm.height() + 2) + fm.height() + tickLength;
    l.plot = QRect(left, outerMargin + fm.height() / 2, chart.width() - left - outerMargin - fm.height() / 2,
                   chart.height() - bottom - outerMargin - fm.height() / 2);
    if (l.plot.width() < 20 || l.plot.height() < 20)
        return std::nullopt;

    // Labels sit side by side while they fit, else upright (read from
    // below); where even upright ones would touch, a label that repeats the
    // last one drawn is left out, and so is one that would still overlap.
    l.small = chart.font();
    l.small.setPointSizeF(chart.font().pointSizeF() * 0.85);
    const QFontMetrics sfm(l.small);
    int widestLabel = 0;
    for (const QmChart::Point &point : points)
        widestLabel = std::max(widestLabel, sfm.horizontalAdvance(point.label));
    // The first and last step keep room for their marker and label inside the plot.
    l.xPad = std::max(markerRadius + 2, std::min(widestLabel / 2 + 2, l.plot.width() / 8));
    l.spacing = (l.plot.width() - 2 * l.xPad) / double(l.lastStep);
    l.upright = l.spacing < widestLabel + 6;
    l.sparse = l.upright && l.spacing < sfm.height() + 1;
    return l;
}

// The plot's ground: the band, the grid, the band's edges, the target and the frame.
void paintPlotArea(QPainter &p, const QmChart &chart, const Layout &l) {
    const QRect &plot = l.plot;
    p.fillRect(plot, chart.palette().color(QPalette::Base));
    const std::optional<double> lower = chart.bandLower(), upper = chart.bandUpper();
    if (lower && upper) {
        const int top = l.yPixel(std::max(*lower, *upper));
        const int low = l.yPixel(std::min(*lower, *upper));
        const QRect band = QRect(plot.left(), top, plot.width(), low - top + 1).intersected(plot);
        p.fillRect(band, QColor(QmChart::bandColor));
    }

    p.setPen(gridColor);
    for (double v = l.y.lo + l.yStep; v < l.y.hi - l.yStep / 2; v += l.yStep)
        p.drawLine(plot.left() + 1, l.yPixel(v), plot.right() - 1, l.yPixel(v));
    if (lower && upper) {
        p.setPen(bandEdgeColor);
        for (double edge : {*lower, *upper})
            p.drawLine(plot.left(), l.yPixel(edge), plot.right(), l.yPixel(edge));
    }
    if (const std::optional<double> target = chart.target()) {
        p.setPen(QPen(QColor(QmChart::targetColor), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(plot.left(), l.yPixel(*target), plot.right(), l.yPixel(*target));
    }

    p.setPen(frameColor);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

// Tick marks, tick labels and the axis titles.
void paintAxes(QPainter &p, const QmChart &chart, const Layout &l) {
    const QRect &plot = l.plot;
    const QFontMetrics fm = chart.fontMetrics();
    p.setPen(chart.palette().color(QPalette::WindowText));
    for (double v = l.y.lo; v <= l.y.hi + l.yStep / 2; v += l.yStep) {
        const int py = l.yPixel(v);
        p.drawLine(plot.left() - tickLength, py, plot.left(), py);
        const QRect text(plot.left() - tickLength - 2 - l.widestTick, py - fm.height() / 2, l.widestTick,
                         fm.height());
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    for (int step = 0; step <= l.lastStep; step += l.xStep) {
        const int px = static_cast<int>(std::lround(l.xPixel(step)));
        p.drawLine(px, plot.bottom(), px, plot.bottom() + tickLength);
        const QRect text(px - 30, plot.bottom() + tickLength + 1, 60, fm.height());
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(step));
    }
    if (!chart.xTitle().isEmpty())
        p.drawText(QRect(plot.left(), chart.height() - outerMargin - fm.height(), plot.width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, chart.xTitle());
    if (!chart.yTitle().isEmpty()) {
        p.save();
        // Centred on the plot while it fits there, else on the whole height,
        // and shortened only where even that is too short.
        const int room =
            fm.horizontalAdvance(chart.yTitle()) <= plot.height() ? plot.height() : chart.height();
        const int centre = room == plot.height() ? plot.center().y() : chart.height() / 2;
        p.translate(outerMargin, centre);
        p.rotate(-90);
        p.drawText(QRect(-room / 2, 0, room, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(chart.yTitle(), Qt::ElideRight, room));
        p.restore();
    }
}

// The readings: a line through them and a marker on each. Returns where
// each one sits. Leaves the painter clipped to the plot, antialiased.
std::vector<QPointF> paintReadings(QPainter &p, const QmChart &chart, const Layout &l) {
    const std::vector<QmChart::Point> &points = chart.points();
    p.setClipRect(l.plot);
    p.setRenderHint(QPainter::Antialiasing);
    std::vector<QPointF> at;
    for (size_t i = 0; i < points.size(); ++i)
        at.emplace_back(l.xPixel(static_cast<double>(i)), l.yPixel(points[i].value));
    p.setPen(QPen(QColor(QmChart::pointColor), 1.5));
    p.drawPolyline(at.data(), static_cast<int>(at.size()));
    p.setBrush(QColor(QmChart::pointColor));
    for (const QPointF &point : at)
        p.drawEllipse(point, markerRadius, markerRadius);
    return at;
}

// Each reading's label above its marker (below where above leaves the plot).
void paintLabels(QPainter &p, const QmChart &chart, const Layout &l, const std::vector<QPointF> &at) {
    const std::vector<QmChart::Point> &points = chart.points();
    const QFontMetrics sfm(l.small);
    p.setFont(l.small);
    // A halo of the plot's colour keeps a label readable over the band and the lines.
    const QColor haloColor = chart.palette().color(QPalette::Base);
    const QColor textColor = chart.palette().color(QPalette::WindowText);
    auto drawLabel = [&](QPointF origin, const QString &text) {
        QPainterPath path;
        path.addText(origin, l.small, text);
        p.strokePath(path, QPen(haloColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(path, textColor);
    };
    double lastLabelX = -1e9;
    const QString *lastLabel = nullptr;
    for (size_t i = 0; i < points.size(); ++i) {
        const QString &label = points[i].label;
        if (label.isEmpty() || (l.sparse && lastLabel != nullptr && label == *lastLabel))
            continue;
        const QPointF point = at[i];
        if (l.upright && point.x() - lastLabelX < sfm.height())
            continue; // it would overwrite the label before it
        lastLabelX = point.x();
        lastLabel = &label;
        const int w = sfm.horizontalAdvance(label);
        const int reach = markerRadius + labelGap + (l.upright ? w : sfm.height());
        // Above the point, unless that leaves the plot.
        const bool above = point.y() - reach >= l.plot.top();
        if (l.upright) {
            p.save();
            p.translate(point.x() + sfm.ascent() / 2.0 - 1, point.y());
            p.rotate(-90);
            const double start = above ? markerRadius + labelGap : -(markerRadius + labelGap + w);
            drawLabel(QPointF(start, 0), label);
            p.restore();
        } else {
            const double baseline = above ? point.y() - markerRadius - labelGap - sfm.descent()
                                          : point.y() + markerRadius + labelGap + sfm.ascent();
            drawLabel(QPointF(point.x() - w / 2.0, baseline), label);
        }
    }
}

} // namespace

QmChart::QmChart(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentChanged();
}

void QmChart::clear() {
    points_.clear();
    target_.reset();
    bandLower_.reset();
    bandUpper_.reset();
    contentChanged();
}

void QmChart::setTarget(double value) {
    target_ = value;
    contentChanged();
}

void QmChart::setBandLower(double value) {
    bandLower_ = value;
    contentChanged();
}

void QmChart::setBandUpper(double value) {
    bandUpper_ = value;
    contentChanged();
}

void QmChart::addPoint(double value, const QString &label) {
    points_.push_back({value, label});
    contentChanged();
}

void QmChart::setXTitle(const QString &title) {
    xTitle_ = title;
    update();
}

void QmChart::setYTitle(const QString &title) {
    yTitle_ = title;
    update();
}

QString QmChart::stateText() const {
    QStringList parts;
    if (points_.empty()) {
        parts << QCoreApplication::translate("QmChart", "no readings");
    } else {
        const Point &last = points_.back();
        QString text = QCoreApplication::translate("QmChart", "%1 readings, last %2")
                           .arg(points_.size())
                           .arg(number(last.value));
        if (!last.label.isEmpty())
            text += QStringLiteral(" (%1)").arg(last.label);
        parts << text;
    }
    if (target_)
        parts << QCoreApplication::translate("QmChart", "target %1").arg(number(*target_));
    if (bandLower_ && bandUpper_)
        parts << QCoreApplication::translate("QmChart", "band %1 to %2")
                     .arg(number(*bandLower_), number(*bandUpper_));
    return parts.join(QStringLiteral("; "));
}

void QmChart::contentChanged() {
    setAccessibleDescription(stateText());
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

void QmChart::paintEvent(QPaintEvent *) {
    const std::optional<Layout> layout = layOut(*this);
    if (!layout)
        return;
    QPainter p(this);
    paintPlotArea(p, *this, *layout);
    paintAxes(p, *this, *layout);
    if (points_.empty())
        return;
    const std::vector<QPointF> at = paintReadings(p, *this, *layout);
    paintLabels(p, *this, *layout, at);
}
