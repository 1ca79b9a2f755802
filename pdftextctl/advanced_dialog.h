#pragma once
// frmConvertPDFAdvancedDialog, "Advanced Settings": edits every setting of a Siftx control (output
// type, page range, passwords, page-end string, the 22 thresholds on the tabs "Word", "Line" and
// "Block") and chooses the current settings file. Edits reach the control only through
// "Apply/&Save Settings", which also writes them into the settings file; Reload, a picked file, a
// recent file chosen from the list and "Restor&e Defaults" change the control too. Closing in any
// way (Done, the close button, Escape) applies nothing and writes the recent settings-file list
// into the root settings file.
//
// Each control is a child named as the dialog's controls are named (cbStateFileUser, cmdApply,
// txtPageFrom, tsLineMinDeltaX, ...). Modal, on the control's thread; needs a QApplication.
#include <QDialog>

#include <array>

#include "foundation/mru.h"
#include "pdftextctl/siftx.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pdftextctl {

class DialogHost;

class frmConvertPDFAdvancedDialog : public QDialog {
public:
    // Loads the dialog on pagyx: the recent settings files, then the control's values.
    frmConvertPDFAdvancedDialog(Siftx& pagyx, DialogHost& host, QWidget* parent = nullptr);
    ~frmConvertPDFAdvancedDialog() override;

    void ShowControlInFields();
    void ApplyFieldsToControl();
    void LoadSettingsFileFromCombo();
    void UpdateMRUs();
    void MarkSettingsChanged();

    void done(int result) override;

private:
    void BuildTabs();
    void Apply();
    void PickSettingsFile();
    void RestoreDefaults();
    void ChooseRecentFile(int index);
    void ShutDownList();
    QLineEdit* ThresholdBox(Threshold which) const { return thresholdBoxes_[static_cast<std::size_t>(which)]; }

    Siftx& pagyx_;
    DialogHost& host_;
    foundation::clsMRU mruStateFileUser_;
    bool listShutDown_ = false;
    bool bLoading_ = false;
    int filterIndex_ = 0;

    QTabWidget* tabs_ = nullptr;
    QComboBox* cbStateFileUser_ = nullptr;
    QPushButton* cmdApply_ = nullptr;
    QRadioButton* rbTextOutput_ = nullptr;
    QRadioButton* rbHTMLOutput_ = nullptr;
    QCheckBox* cbSpecifyPageRange_ = nullptr;
    QFrame* framePageRange_ = nullptr;
    QLineEdit* txtPageFrom_ = nullptr;
    QLineEdit* txtPageTo_ = nullptr;
    QLineEdit* txtUserPW_ = nullptr;
    QLineEdit* txtOwnerPW_ = nullptr;
    QLineEdit* txtEndOfPageString_ = nullptr;
    std::array<QLineEdit*, kThresholdCount> thresholdBoxes_{};
};

}  // namespace pdftextctl
