#pragma once
// frmOptions, "'Loomfold' Program Options": skip processed inputs, keep time stamps, move or
// delete the input after processing, render with Microsoft Word, Word's optimisation and its four
// passwords. Load fills the controls from frmMother's settings; Apply checks the move folder,
// writes the settings and closes; Cancel and Esc close without writing. Move and Delete are never
// both on. The passwords are masked and go nowhere but the settings.
#include <QDialog>

#include "ui/options_mother.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ui {

class frmOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmOptions(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;

    QTabWidget* TabStrip1;
    QCheckBox* cbSkipProcessedFiles;
    QCheckBox* cbMoveAfterProcessing;
    QLineEdit* txtMoveToFolder;
    QPushButton* cmdSelectMoveFolder;
    QCheckBox* cbDeleteAfterProcessing;
    QCheckBox* cbUseOriginalTimeStamps;
    QCheckBox* cbUseMSWordToRender;
    QRadioButton* rbOptimizeForSpeed;
    QRadioButton* rbOptimizeForMemory;
    QLineEdit* txtInputFile_Password;
    QLineEdit* txtInputFile_Password_TW;
    QLineEdit* txtTemplateFile_Password;
    QLineEdit* txtTemplateFile_Password_TW;
    QPushButton* cmdHelp;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;

private:
    // The constructor's parts: one page each, new and not yet in TabStrip1 (the MS Word page hands
    // out its Optimization frame, whose caption font is set once the page is in place), and the
    // handlers.
    QWidget* BuildGeneralPage();
    QWidget* BuildWordPage(QGroupBox*& optimization);
    QWidget* BuildPasswordsPage();
    void ConnectControls();
    void Load();
    void cbMoveAfterProcessing_Click();
    void cbDeleteAfterProcessing_Click();
    void cbUseMSWordToRender_Click();
    void cmdSelectMoveFolder_Click();
    void cmdApply_Click();
    void cmdHelp_Click();

    bool loading_ = false;
};

// Opens frmOptions modally over owner (the main window's "Options" entry).
void ShowProgramOptions(OptionsMother& frmMother, QWidget* owner);

}  // namespace ui
