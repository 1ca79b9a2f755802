#pragma once
// frmFenmoorAdvancedOptions, "Search And Replace Advanced Options": the search-and-replace
// switches and the report file of frmMother's settings. Only Apply writes; bDirty tells the caller
// whether the user changed anything after the dialog loaded (Cancel and Esc clear it). For an
// input that is not a text type only "&Case Sensitive" shows; Apply still writes every switch.
#include <QDialog>

#include <array>

#include "ui/options_mother.h"

class QCheckBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {

class frmFenmoorAdvancedOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmFenmoorAdvancedOptions(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;
    bool bDirty = false;

    QCheckBox* cbCaseSensitive;
    QCheckBox* cbUseRegularExpression;
    QCheckBox* cbWholeWordOnly;
    QCheckBox* cbBeginningOfLine;
    QCheckBox* cbEndOfLine;
    QCheckBox* cbMultiLine;
    QCheckBox* cbGenerateReportWhenDone;
    QWidget* frameSelectReportFileName;
    QLineEdit* txtFenmoorReportPath;
    QPushButton* cmdSelectScheduledJobFile;
    QToolButton* picScheduledJobFile;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
    QPushButton* cmdHelpRegularExpression;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void cmdApply_Click();
    void PickReportFile();
    std::array<QCheckBox*, 7> Boxes() const;

    bool loading_ = false;
};

// The special-process panel's advanced-options button: shows the dialog over owner; True when the
// user changed something (bDirty), so the item counts as changed.
bool ShowSearchAndReplaceOptions(OptionsMother& frmMother, QWidget* owner);

// The input types whose items offer the full set of switches (text files).
bool IsSearchAndReplaceTextType(int inputType);

}  // namespace ui
