// QmLed.cpp - the LED control: painting, size and accessible state.
#include "QmLed.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include <iterator>

namespace {

struct ColorName {
    QRgb rgb;
    const char *name;
};

// The colours the program uses, and a few more, by name; others as #rrggbb.
const ColorName colorNames[] = {
    {0xFF0000, "red"},    {0x00FF00, "green"}, {0xFFFFFF, "white"},  {0x000000, "black"},
    {0xFFFF00, "yellow"}, {0x0000FF, "blue"},  {0xFF8000, "orange"}, {0x606060, "grey"},
};

QString colorName(const QColor &color) {
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (const ColorName &entry : colorNames)
        if (entry.rgb == rgb)
            return QString::fromLatin1(entry.name);
    return color.name(QColor::HexRgb);
}

constexpr int labelGap = 6; // pixels between lamp and label

} // namespace

QmLed::QmLed(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stateChanged();
}

void QmLed::setValue(int value) {
    value_ = value != 0 ? 1 : 0;
    stateChanged();
}

void QmLed::setOnColor(const QColor &color) {
    onColor_ = color;
    stateChanged();
}

void QmLed::setOffColor(const QColor &color) {
    offColor_ = color;
    stateChanged();
}

void QmLed::setLabel(const QString &label) {
    // The label names the LED unless the resource gave it a name of its own.
    if (accessibleName().isEmpty() || accessibleName() == label_)
        setAccessibleName(label);
    label_ = label;
    updateGeometry();
    update();
}

QString QmLed::stateText() const {
    return QString::fromLatin1(value_ ? "on, " : "off, ") + colorName(shownColor());
}

void QmLed::stateChanged() {
    setAccessibleDescription(stateText());
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

int QmLed::lampDiameter() const {
    return fontMetrics().height() + 4;
}

QSize QmLed::sizeHint() const {
    const int d = lampDiameter();
    int width = d + 2;
    if (!label_.isEmpty())
        width += labelGap + fontMetrics().horizontalAdvance(label_);
    return {width, d + 2};
}

void QmLed::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = lampDiameter();
    const QRectF lamp(1, (height() - d) / 2.0, d, d);

    // A light spot towards the top left makes the lamp read as a lamp.
    const QColor color = shownColor();
    QRadialGradient shade(lamp.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    shade.setColorAt(0, color.lighter(150));
    shade.setColorAt(1, color);
    p.setBrush(shade);
    p.setPen(QPen(isEnabled() ? QColor(0x30, 0x30, 0x30) : QColor(0x90, 0x90, 0x90), 1.2));
    p.drawEllipse(lamp);

    if (!label_.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect text(d + 2 + labelGap, 0, width() - d - 2 - labelGap, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
}
