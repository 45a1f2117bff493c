// QmLed.cpp - the LED control: painting, size and accessible state.
#include "QmLed.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>

#include <iterator>

namespace {

struct ColorName {
    QRgb rgb;
    const char *name;
};

// The colours the program uses, and a few more, by name; others as #rrggbb.
// The names are the keys of a resource's meanings, and shown translated.
const ColorName colorNames[] = {
    {0xFF0000, QT_TRANSLATE_NOOP("QmLed", "red")},    {0x00FF00, QT_TRANSLATE_NOOP("QmLed", "green")},
    {0xFFFFFF, QT_TRANSLATE_NOOP("QmLed", "white")},  {0x000000, QT_TRANSLATE_NOOP("QmLed", "black")},
    {0xFFFF00, QT_TRANSLATE_NOOP("QmLed", "yellow")}, {0x0000FF, QT_TRANSLATE_NOOP("QmLed", "blue")},
    {0xFF8000, QT_TRANSLATE_NOOP("QmLed", "orange")}, {0x606060, QT_TRANSLATE_NOOP("QmLed", "grey")},
};

const char *colorKey(const QColor &color) {
    // rgb() carries the alpha in its top byte, which the table leaves out: opaque green arrives as
    // 0xFF00FF00 and matches only once masked to 0x00FF00.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (const ColorName &entry : colorNames)
        if (entry.rgb == rgb)
            return entry.name;
    return nullptr;
}

// As the meanings name it: "green", or #rrggbb.
QString colorName(const QColor &color) {
    const char *key = colorKey(color);
    return key != nullptr ? QString::fromLatin1(key) : color.name(QColor::HexRgb);
}

// As the operator reads it.
QString shownColorName(const QColor &color) {
    const char *key = colorKey(color);
    return key != nullptr ? QCoreApplication::translate("QmLed", key) : color.name(QColor::HexRgb);
}

constexpr int labelGap = 6; // pixels between lamp and label

constexpr char blinkingKey[] = "blinking";

// The words of `key` in "KEY=words; KEY=words"; null when it has no entry.
QString meaningOf(const QString &meanings, const QString &key) {
    for (const QString &entry : meanings.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        // An entry without "=" or without a key is skipped. The first match wins, and its words
        // may hold further "=" signs.
        if (equals > 0 && entry.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(equals + 1).trimmed();
    }
    return {};
}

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
    // Stored only after the check above, which needs the old label: when "A" becomes "B", a name
    // of "A" follows it, while a name of "Port" stays.
    label_ = label;
    updateGeometry();
    update();
}

void QmLed::setMeanings(const QString &meanings) {
    meanings_ = meanings;
    describe();
}

void QmLed::tickPassed(bool changed) {
    const Phase phase = changed ? Phase::Blinking : Phase::Steady;
    if (phase == phase_)
        return;
    // Only the wording depends on the phase, so nothing is repainted. When a timer callback
    // recolours the lamp, stateChanged() has already made it Unsettled; tickPassed(true) then
    // makes it Blinking, and the next quiet tick Steady.
    phase_ = phase;
    describe();
}

QString QmLed::stateText() const {
    return (value_ ? QCoreApplication::translate("QmLed", "on")
                   : QCoreApplication::translate("QmLed", "off")) +
           QLatin1String(", ") + shownColorName(shownColor());
}

QString QmLed::meaningText() const {
    const QString latin1Blinking = QString::fromLatin1(blinkingKey);
    // The phase matters only to a lamp with a "blinking" entry; others go straight to the colour
    // lookup. While such a lamp is Unsettled, the null result makes describe() give the bare
    // state.
    const bool canBlink = !meaningOf(meanings_, latin1Blinking).isNull();
    if (canBlink && phase_ == Phase::Blinking)
        return meaningOf(meanings_, latin1Blinking);
    if (canBlink && phase_ != Phase::Steady)
        return {};
    const QColor color = shownColor();
    // Green is looked up as "green", then as "#00ff00". The test is for null, not empty, so an
    // entry with no words also ends the search before "on" or "off".
    for (const QString &key : {colorName(color), color.name(QColor::HexRgb)}) {
        const QString words = meaningOf(meanings_, key);
        if (!words.isNull())
            return words;
    }
    return meaningOf(meanings_, QString::fromLatin1(value_ ? "on" : "off"));
}

void QmLed::stateChanged() {
    // The setters call this without comparing, so setting the same value again counts too. The
    // constructor's own call already makes the count 1: compare two readings, not one with zero.
    ++changes_;
    phase_ = Phase::Unsettled;
    describe();
    update();
}

void QmLed::describe() {
    const QString meaning = meaningText();
    const QString description = meaning.isEmpty() ? stateText() : meaning + QLatin1String(": ") + stateText();
    // A change can leave the words as they were, such as a new off colour while the lamp is on; no
    // event is sent then.
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

int QmLed::lampDiameter() const {
    return fontMetrics().height() + 4;
}

QSize QmLed::sizeHint() const {
    const int d = lampDiameter();
    // One pixel on either side of the lamp. With a font height of 16 the lamp is 20 across and the
    // label starts at 28, which paintEvent() must match.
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
    // With d = 20 the gradient ends 14 pixels from the spot, while the far rim is about 15.7 away
    // and so shows the plain colour.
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
