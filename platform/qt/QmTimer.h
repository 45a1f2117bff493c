// QmTimer.h - the timer control of our panels: an invisible widget that
// emits ticked() every `interval` milliseconds while it is enabled.
//
// Its enabled state is the widget's own (the resource's "enabled"
// property, SetInputMode), so dimming the control stops the ticks. The
// interval comes from the resource, which lets tests run a panel with fast
// ticks.
#pragma once

#include <QTimer>
#include <QWidget>

class QmTimer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)

  public:
    explicit QmTimer(QWidget *parent = nullptr);

    int interval() const { return timer_.interval(); }
    void setInterval(int milliseconds); // below 1 is taken as 1
    bool isRunning() const { return timer_.isActive(); }

  signals:
    void ticked();

  protected:
    void changeEvent(QEvent *event) override;

  private:
    void updateRunning();

    QTimer timer_;
};
