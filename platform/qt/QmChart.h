// QmChart.h - the chart control of our panels: readings against their step
// number, a target line and a shaded acceptance band (PlotChartItem).
//
// Points sit at x = 0, 1, 2, ... in the order they were added, joined by a
// line, each marked with its label (the command that preceded it; when the
// points stand too close even for upright labels, a label equal to the
// last one drawn is left out, and so is one that would overlap another). Both
// axes scale to what is shown: the y axis covers every point, the target
// and the band; the x axis at least five steps. The axis titles come from
// the resource, so the widget itself shows no text of its own. Its
// accessible description says in words what it shows ("3 readings, last
// 612 (DDP=20); target 672; band 612 to 732").
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QmChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString xTitle READ xTitle WRITE setXTitle)
    Q_PROPERTY(QString yTitle READ yTitle WRITE setYTitle)

  public:
    struct Point {
        double value;
        QString label;
    };

    // The colours it paints with, for tests that look at its pixels.
    static constexpr QRgb bandColor = 0xD6F2D6;   // the band's fill
    static constexpr QRgb targetColor = 0xE07000; // the target line
    static constexpr QRgb pointColor = 0x1F5FBF;  // line and markers of the readings

    explicit QmChart(QWidget *parent = nullptr);

    void clear(); // no points, no target, no band
    void setTarget(double value);
    void setBandLower(double value);
    void setBandUpper(double value);
    void addPoint(double value, const QString &label);

    const std::vector<Point> &points() const { return points_; }
    std::optional<double> target() const { return target_; }
    std::optional<double> bandLower() const { return bandLower_; }
    std::optional<double> bandUpper() const { return bandUpper_; }

    QString xTitle() const { return xTitle_; }
    void setXTitle(const QString &title);
    QString yTitle() const { return yTitle_; }
    void setYTitle(const QString &title);

    // What the chart shows, in words.
    QString stateText() const;

    QSize sizeHint() const override { return {380, 240}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void contentChanged();

    std::vector<Point> points_;
    std::optional<double> target_;
    std::optional<double> bandLower_;
    std::optional<double> bandUpper_;
    QString xTitle_;
    QString yTitle_;
};
