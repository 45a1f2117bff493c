// QmRing.cpp - the list control.
#include "QmRing.h"

QmRing::QmRing(QWidget *parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
}

void QmRing::showPopup() {
    emit listOpens();
    QComboBox::showPopup();
}
