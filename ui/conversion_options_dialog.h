#pragma once
// frmConversionOptions, "Conversion Options": the image options record of one conversion item
// (jobs/image_options.h). The caller sets sDataTransfer, calls Setup, shows the dialog and reads
// sDataTransfer back: Apply replaces it with the rebuilt record (and hands the quality to the
// main window's imaging control), Cancel and Esc leave it as it was. Apply refuses, with a box
// and the dialog left open, pages that do not read as a page list and a resolution, width or
// height that is not a whole number in its range. From here the user reaches
// the document formatting dialog and the program options.
#include <QDialog>

#include <array>
#include <string>

#include "ui/options_mother.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace ui {

// Why Apply refused a value (shown translated).
inline constexpr char kPagesNotReadable[] =
    "The pages to convert cannot be read. Use page numbers and ranges such as 4,7-10, or * or blank for all pages.";
inline constexpr char kResolutionNotReadable[] =
    "The resolution must be a whole number of dpi, 0 or more (0 for the default).";
inline constexpr char kSizeNotReadable[] =
    "Width and height must be whole numbers of pixels, 0 or more (0 for autosize).";

class frmConversionOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmConversionOptions(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;
    std::string sDataTransfer;

    // Fills the controls from sDataTransfer.
    void Setup();

    QTabWidget* SSTab1;
    QLineEdit* txtTiffPagesToDo;
    QScrollBar* HScrollValue;
    QLabel* LabelValue;
    QLineEdit* txtResolution;
    QLineEdit* txtWidth;
    QLineEdit* txtHeight;
    std::array<QRadioButton*, 2> rbSingleFile{};  // 0 "Multiple files", 1 "Single file"
    QCheckBox* cbTiffAppendTo;
    std::array<QRadioButton*, 5> rbTiffCompressionMethod{};
    QPushButton* cmdApplyDocumentFormatting;
    QPushButton* cmdOptions;
    QPushButton* cmdDone;
    QPushButton* cmdCancel;

private:
    // The constructor's parts: one page each, new and not yet in SSTab1, and the handlers.
    QWidget* BuildGeneralPage();
    QWidget* BuildTiffPage();
    QWidget* BuildFormatPage();
    void ConnectControls();
    void cmdDone_Click();
};

// The editor's image-options button: shows the dialog over owner for the record and replaces it
// with the applied one. True when the record came back different (the item is then changed,
// which an untouched Apply also gives when the record was not in the builder's form).
bool EditImageConversionOptions(OptionsMother& frmMother, QWidget* owner, std::string& sImageConversionOptions);

}  // namespace ui
