// QmLed.h - the LED control of our panels: a round lamp with its label.
//
// The lamp shows onColor while its value is 1 and offColor while it is 0.
// Its accessible name is its label (unless the resource gives one) and its
// accessible description says what it shows ("on, green", "off, red"), so
// screen readers and test automation find and read it like any control.
//
// The resource may add what a state means ("meanings", entries "KEY=words"
// separated by ";", KEY one of "on", "off", a colour name or #rrggbb, or
// "blinking"): the description then leads with it ("connected: on, green").
// A shown colour's own entry wins over "on"/"off".
//
// Blinking is a colour that the panel's timer changes: the toolkit calls
// tickPassed() after each timer callback. A lamp with a "blinking" meaning
// claims the meaning of a colour set outside a tick only once a tick has
// passed without changing it: the colour that starts a blink is no result.
#pragma once

#include "platform/panel/PanelVocabulary.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QmLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
    Q_PROPERTY(QColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString meanings READ meanings WRITE setMeanings)

  public:
    explicit QmLed(QWidget *parent = nullptr);

    int value() const { return value_; }
    void setValue(int value); // 0 off, anything else on
    QColor onColor() const { return onColor_; }
    void setOnColor(const QColor &color);
    QColor offColor() const { return offColor_; }
    void setOffColor(const QColor &color);
    QString label() const { return label_; }
    void setLabel(const QString &label);

    QString meanings() const { return meanings_; }
    void setMeanings(const QString &meanings);

    // A timer callback of its panel has returned; `changed`: this lamp's
    // colour or value changed during it.
    void tickPassed(bool changed);
    bool blinking() const { return phase_ == Phase::Blinking; }
    // How often what the lamp shows has changed, for tickPassed's callers.
    unsigned changeCount() const { return changes_; }

    // The colour the lamp shows now.
    QColor shownColor() const { return value_ ? onColor_ : offColor_; }
    // "on, green", "off, #336699": what the lamp shows, in words.
    QString stateText() const;
    // What that means by the resource's meanings ("" when none fits or none is sure yet).
    QString meaningText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    enum class Phase { Unsettled, Steady, Blinking };
    void stateChanged();
    void describe();
    int lampDiameter() const;

    int value_ = 0;
    QColor onColor_ = QColor::fromRgb(QRgb(panelvocab::kDefaultOnColor));
    QColor offColor_ = QColor::fromRgb(QRgb(panelvocab::kDefaultOffColor));
    QString label_;
    QString meanings_;
    Phase phase_ = Phase::Unsettled;
    unsigned changes_ = 0;
};
