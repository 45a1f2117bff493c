// QmLed.h - the LED control of our panels: a round lamp with its label.
//
// The lamp shows onColor while its value is 1 and offColor while it is 0.
// Its accessible name is its label (unless the resource gives one) and its
// accessible description says what it shows ("on, green", "off, red"), so
// screen readers and test automation find and read it like any control.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QmLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
    Q_PROPERTY(QColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(QString label READ label WRITE setLabel)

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

    // The colour the lamp shows now.
    QColor shownColor() const { return value_ ? onColor_ : offColor_; }
    // "on, green", "off, #336699": what the lamp shows, in words.
    QString stateText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void stateChanged();
    int lampDiameter() const;

    int value_ = 0;
    QColor onColor_{0x00, 0xFF, 0x00};
    QColor offColor_{0x60, 0x60, 0x60};
    QString label_;
};
