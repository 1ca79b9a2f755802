#pragma once
// frmQDLAdvancedOptions, "Document Formatting Options": which groups of document formatting the
// conversion enforces (page, paragraph, font, PDF, images) and their values. Page and PDF values
// are edited in their own dialogs (which write at once); paragraph and font values in the font
// and paragraph dialogs over frmMother's formatting state, which Load fills from the stored values
// and Apply reads back for the groups that are enforced. Apply writes the switches and the image
// values; Cancel, Esc and the close box write nothing. The unit buttons set glnMeasurement at
// once, so a unit change outlives a Cancel.
#include <QDialog>

#include <array>

#include "ui/options_mother.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ui {

class frmQDLAdvancedOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmQDLAdvancedOptions(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;

    QTabWidget* tsDisplay;
    QCheckBox* cbChangePageSettings;
    QCheckBox* cbChangeParagraphSettings;
    QCheckBox* cbChangeFontSettings;
    QCheckBox* cbChangePDFSettings;
    QCheckBox* cbChangeImageQuality;
    QPushButton* cmdChangePageSettings;
    QPushButton* cmdChangeParagraphSettings;
    QPushButton* cmdChangeFontSettings;
    QPushButton* cmdChangePDFSettings;
    QWidget* frameImageQuality;
    QComboBox* comboImageCompressionQuality;
    QLineEdit* txtImageResolution;
    QCheckBox* cbEmbedImageIntoOutput;
    std::array<QRadioButton*, 3> rbUnits{};  // [1] "English", [2] "Metric"; [0] unused
    QPushButton* cmdOptions;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;

private:
    // The constructor's parts: the five pages in tsDisplay (the image quality frame is the Images
    // page's), and the handlers.
    void BuildPages();
    void BuildImageQualityFrame();
    void ConnectControls();
    void Load();
    void cmdApply_Click();
};

}  // namespace ui
