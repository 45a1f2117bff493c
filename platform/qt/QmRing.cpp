// QmRing.cpp - the list control.
#include "QmRing.h"

#include <QFocusEvent>

QmRing::QmRing(QWidget *parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
}

void QmRing::showPopup() {
    emit listOpens();
    QComboBox::showPopup();
}

void QmRing::focusInEvent(QFocusEvent *event) {
    // A click opens the list as well, and says so there.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        emit listOpens();
    QComboBox::focusInEvent(event);
}
