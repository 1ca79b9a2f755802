#pragma once
// frmPromptWithDisableOption: a notice with "&Continue", "Ca&ncel" and a "Never show this message
// again" box, shown modally. The caller sets the caption and the notice (both already translated),
// shows it, reads the two flags and lets it go; each use starts from a new window, both flags False
// and the box unticked. Esc and the window's close box answer as "Ca&ncel".
#include <QDialog>

#include "jobs/job_ui.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace ui {

class frmPromptWithDisableOption : public QDialog {
    Q_OBJECT

public:
    explicit frmPromptWithDisableOption(QWidget* owner = nullptr);

    QLabel* lblNotification = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* chkDontShowAgain = nullptr;

    // True when the window was closed with "&Continue".
    bool bClickedContinue = false;
    // True while "Never show this message again" is ticked.
    bool bClickedCheckBox = false;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows a new prompt owned by owner with caption and notice and hands back its two flags.
jobs::PromptWithDisableOptionAnswer PromptWithDisableOption(QWidget* owner, const std::string& caption,
                                                            const std::string& notice);

}  // namespace ui
