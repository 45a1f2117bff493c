// QmTimer.cpp - the timer control.
#include "QmTimer.h"

#include "platform/panel/PanelVocabulary.h"

#include <QEvent>

QmTimer::QmTimer(QWidget *parent) : QWidget(parent) {
    // Explicitly hidden, so showing the panel never shows it.
    setVisible(false);
    timer_.setInterval(panelvocab::kDefaultIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &QmTimer::ticked);
    updateRunning();
}

void QmTimer::setInterval(int milliseconds) {
    // A QTimer interval of 0 would fire on every pass of the event loop.
    timer_.setInterval(milliseconds < 1 ? 1 : milliseconds);
}

void QmTimer::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange)
        updateRunning();
    QWidget::changeEvent(event);
}

// Starts only an idle timer, as start() on a running one would begin its interval anew. The
// constructor calls it because no change event announces the initial state.
void QmTimer::updateRunning() {
    if (isEnabled() && !timer_.isActive())
        timer_.start();
    else if (!isEnabled())
        timer_.stop();
}
