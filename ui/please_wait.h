#pragma once
// The splash shown while start-up works: a borderless black window, 7530 by 2550 twips, kept out of
// the task bar and centred on its owner (on its screen without one), with the program's logo, a
// line under it, the header "Please wait while updating." and two lines of detail below it, which
// start-up fills. Translated as it is made.
#include <QWidget>

class QLabel;

namespace ui {

class frmPleaseWait : public QWidget {
    Q_OBJECT

public:
    explicit frmPleaseWait(QWidget* owner = nullptr);

    QLabel* lblHeader = nullptr;
    QLabel* lblLine1 = nullptr;
    QLabel* lblLine2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace ui
