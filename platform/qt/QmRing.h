// QmRing.h - the list control of our panels ("ring"): a drop-down list of
// items, each a label with a value, one of them chosen. Before its list
// drops down it says so (listOpens), so that the program can fill it with
// what is there at that moment (the ports that exist, say); so does it when
// it takes the keyboard's focus, whose arrow keys choose without a list.
#pragma once

#include <QComboBox>

class QmRing : public QComboBox {
    Q_OBJECT

  public:
    explicit QmRing(QWidget *parent = nullptr);
    void showPopup() override;

  protected:
    void focusInEvent(QFocusEvent *event) override;

  signals:
    // The operator opens the list; the items may change before it shows.
    void listOpens();
};
