#pragma once
// frmQDLPageDlg, "Page Setup": paper size, margins, orientation and the HTML style-sheet option of
// frmMother's settings, lengths shown with two decimals in the unit glnMeasurement and stored in
// twips. A size is matched to the paper list in either orientation. Apply is enabled exactly while
// the fields make a page (IsPageSetupValid); otherwise a red notice says so. Cancel, Esc and the
// close box write nothing.
#include <QDialog>

#include <array>

#include "ui/options_mother.h"

class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class frmQDLPageDlg : public QDialog {
    Q_OBJECT

public:
    explicit frmQDLPageDlg(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;

    // Brings the width and height fields into the wanted orientation by swapping their texts.
    void UpdateForPortraitLandscape(bool landscape);
    // Selects the paper entry that the width and height fields match, or "User Defined".
    void SelectPaperSizeFromDimensions();
    // True when the size and margin fields make a page; also sets Apply and the red notice.
    bool IsPageSetupValid();

    QComboBox* cboPaperSize;
    QLineEdit* txtPaperWidth;
    QLineEdit* txtPaperHeight;
    QRadioButton* rbPortrait;
    QRadioButton* rbLandscape;
    QLineEdit* txtLeftMargin;
    QLineEdit* txtTopMargin;
    QLineEdit* txtRightMargin;
    QLineEdit* txtBottomMargin;
    std::array<QLabel*, 6> lblMeasurement{};
    std::array<QRadioButton*, 4> optStylesheetOptions{};
    QLabel* lblStylesheetFile;
    QLineEdit* txtStylesheetFile;
    QLabel* lblInvalid;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    // The constructor's parts: the three frames, new and not yet laid out, and the handlers.
    QGroupBox* BuildPaperFrame(const QFont& controlFace);
    QGroupBox* BuildMarginsFrame(const QFont& controlFace);
    QGroupBox* BuildStyleSheetFrame();
    void ConnectControls();
    void Load();
    void cboPaperSize_Click();
    void optStylesheetOptions_Click(int index);
    void btnOK_Click();
};

}  // namespace ui
