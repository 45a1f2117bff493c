// QmChart.cpp - the chart control: scaling, painting and accessible state.
#include "QmChart.h"

#include <QAccessible>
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
constexpr int yTicksWanted = 5;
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
        parts << QStringLiteral("no readings");
    } else {
        const Point &last = points_.back();
        QString text = QStringLiteral("%1 readings, last %2").arg(points_.size()).arg(number(last.value));
        if (!last.label.isEmpty())
            text += QStringLiteral(" (%1)").arg(last.label);
        parts << text;
    }
    if (target_)
        parts << QStringLiteral("target %1").arg(number(*target_));
    if (bandLower_ && bandUpper_)
        parts << QStringLiteral("band %1 to %2").arg(number(*bandLower_), number(*bandUpper_));
    return parts.join(QStringLiteral("; "));
}

void QmChart::contentChanged() {
    setAccessibleDescription(stateText());
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

void QmChart::paintEvent(QPaintEvent *) {
    QPainter p(this);

    // y: every value shown, padded, on round ticks.
    std::vector<double> values;
    for (const Point &point : points_)
        values.push_back(point.value);
    for (const std::optional<double> &v : {target_, bandLower_, bandUpper_})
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
    const double yStep = niceStep((y.hi - y.lo) / yTicksWanted);
    y = {std::floor(y.lo / yStep) * yStep, std::ceil(y.hi / yStep) * yStep};

    const int lastStep = std::max(minXSteps, static_cast<int>(points_.size()) - 1);
    const int xStep = std::max(1, static_cast<int>(niceStep(double(lastStep) / xTicksWanted)));

    // The plot area leaves room for the tick labels and the titles.
    const QFontMetrics fm = fontMetrics();
    int widestTick = 0;
    for (double v = y.lo; v <= y.hi + yStep / 2; v += yStep)
        widestTick = std::max(widestTick, fm.horizontalAdvance(number(v)));
    const int left = outerMargin + (yTitle_.isEmpty() ? 0 : fm.height() + 4) + widestTick + tickLength + 2;
    const int bottom = outerMargin + (xTitle_.isEmpty() ? 0 : fm.height() + 2) + fm.height() + tickLength;
    const QRect plot(left, outerMargin + fm.height() / 2, width() - left - outerMargin - fm.height() / 2,
                     height() - bottom - outerMargin - fm.height() / 2);
    if (plot.width() < 20 || plot.height() < 20)
        return;

    // Labels sit side by side while they fit, else upright (read from
    // below); where even upright ones would touch, a label that repeats the
    // last one drawn is left out, and so is one that would still overlap.
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    const QFontMetrics sfm(small);
    int widestLabel = 0;
    for (const Point &point : points_)
        widestLabel = std::max(widestLabel, sfm.horizontalAdvance(point.label));
    // The first and last step keep room for their marker and label inside the plot.
    const int xPad = std::max(markerRadius + 2, std::min(widestLabel / 2 + 2, plot.width() / 8));
    const double spacing = (plot.width() - 2 * xPad) / double(lastStep);
    const bool upright = spacing < widestLabel + 6;
    const bool sparse = upright && spacing < sfm.height() + 1;

    auto yPixel = [&](double v) {
        return static_cast<int>(std::lround(plot.bottom() - (v - y.lo) / (y.hi - y.lo) * plot.height()));
    };
    auto xPixel = [&](double step) { return plot.left() + xPad + step * spacing; };

    p.fillRect(plot, palette().color(QPalette::Base));
    if (bandLower_ && bandUpper_) {
        const int top = yPixel(std::max(*bandLower_, *bandUpper_));
        const int low = yPixel(std::min(*bandLower_, *bandUpper_));
        const QRect band = QRect(plot.left(), top, plot.width(), low - top + 1).intersected(plot);
        p.fillRect(band, QColor(bandColor));
    }

    p.setPen(gridColor);
    for (double v = y.lo + yStep; v < y.hi - yStep / 2; v += yStep)
        p.drawLine(plot.left() + 1, yPixel(v), plot.right() - 1, yPixel(v));
    if (bandLower_ && bandUpper_) {
        p.setPen(bandEdgeColor);
        for (double edge : {*bandLower_, *bandUpper_})
            p.drawLine(plot.left(), yPixel(edge), plot.right(), yPixel(edge));
    }
    if (target_) {
        p.setPen(QPen(QColor(targetColor), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(plot.left(), yPixel(*target_), plot.right(), yPixel(*target_));
    }

    p.setPen(frameColor);
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // Tick labels and titles.
    p.setPen(palette().color(QPalette::WindowText));
    for (double v = y.lo; v <= y.hi + yStep / 2; v += yStep) {
        const int py = yPixel(v);
        p.drawLine(plot.left() - tickLength, py, plot.left(), py);
        const QRect text(plot.left() - tickLength - 2 - widestTick, py - fm.height() / 2, widestTick,
                         fm.height());
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    for (int step = 0; step <= lastStep; step += xStep) {
        const int px = static_cast<int>(std::lround(xPixel(step)));
        p.drawLine(px, plot.bottom(), px, plot.bottom() + tickLength);
        const QRect text(px - 30, plot.bottom() + tickLength + 1, 60, fm.height());
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(step));
    }
    if (!xTitle_.isEmpty())
        p.drawText(QRect(plot.left(), height() - outerMargin - fm.height(), plot.width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, xTitle_);
    if (!yTitle_.isEmpty()) {
        p.save();
        p.translate(outerMargin, plot.center().y());
        p.rotate(-90);
        p.drawText(QRect(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   yTitle_);
        p.restore();
    }

    if (points_.empty())
        return;

    // The readings: a line through them, a marker on each, the label above.
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing);
    std::vector<QPointF> at;
    for (size_t i = 0; i < points_.size(); ++i)
        at.emplace_back(xPixel(static_cast<double>(i)), yPixel(points_[i].value));
    p.setPen(QPen(QColor(pointColor), 1.5));
    p.drawPolyline(at.data(), static_cast<int>(at.size()));
    p.setBrush(QColor(pointColor));
    for (const QPointF &point : at)
        p.drawEllipse(point, markerRadius, markerRadius);

    p.setFont(small);
    // A halo of the plot's colour keeps a label readable over the band and the lines.
    const QColor haloColor = palette().color(QPalette::Base);
    const QColor textColor = palette().color(QPalette::WindowText);
    auto drawLabel = [&](QPointF origin, const QString &text) {
        QPainterPath path;
        path.addText(origin, small, text);
        p.strokePath(path, QPen(haloColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(path, textColor);
    };
    double lastLabelX = -1e9;
    const QString *lastLabel = nullptr;
    for (size_t i = 0; i < points_.size(); ++i) {
        const QString &label = points_[i].label;
        if (label.isEmpty() || (sparse && lastLabel != nullptr && label == *lastLabel))
            continue;
        const QPointF point = at[i];
        if (upright && point.x() - lastLabelX < sfm.height())
            continue; // it would overwrite the label before it
        lastLabelX = point.x();
        lastLabel = &label;
        const int w = sfm.horizontalAdvance(label);
        const int reach = markerRadius + labelGap + (upright ? w : sfm.height());
        // Above the point, unless that leaves the plot.
        const bool above = point.y() - reach >= plot.top();
        if (upright) {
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
