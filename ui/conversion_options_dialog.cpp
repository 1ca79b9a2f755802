/*
 * A dialog for editing a job's image conversion options, which are held as one record string in
 * sDataTransfer. The constructor builds three tab pages and the buttons, connects them, and then
 * translates the form and fixes its size. A caller sets sDataTransfer, calls Setup to load the
 * controls from that record, and then runs exec. cmdDone_Click checks the boxes, rebuilds the
 * record and accepts, while Cancel leaves the record untouched. EditImageConversionOptions runs
 * this sequence and reports whether the record changed. The formatting and Program Options buttons
 * open nested dialogs on the same OptionsMother.
 */
#include "ui/conversion_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "jobs/image_options.h"
#include "ui/dialog_rules.h"
#include "ui/formatting_options_dialog.h"
#include "ui/options_dialog.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/translate_form.h"

namespace ui {

// Only a reference to the mother is kept, so it must outlive the dialog and the nested dialogs it
// opens.
frmConversionOptions::frmConversionOptions(OptionsMother& mother, QWidget* owner) : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmConversionOptions"));
    SetUpOptionDialog(*this, QStringLiteral("Conversion Options"), false);

    SSTab1 = Named(new QTabWidget(this), QStringLiteral("SSTab1"));

    // The pages must be built before the button loop below, because BuildFormatPage creates
    // cmdApplyDocumentFormatting and that loop uses it.
    auto* general = BuildGeneralPage();
    auto* tiff = BuildTiffPage();
    auto* format = BuildFormatPage();

    SSTab1->addTab(general, QStringLiteral("General"));
    SSTab1->addTab(tiff, QStringLiteral("TIFF"));
    SSTab1->addTab(format, QStringLiteral("Document Format"));

    cmdOptions = Named(new QPushButton(QStringLiteral("Program Options")), QStringLiteral("cmdOptions"));
    cmdDone = Named(new QPushButton(QStringLiteral("&Apply")), QStringLiteral("cmdDone"));
    cmdCancel = Named(new QPushButton(QStringLiteral("&Cancel")), QStringLiteral("cmdCancel"));
    // With auto-default turned off on every button and only Apply set as default, Enter in a text
    // box runs the checks in cmdDone_Click.
    for (QPushButton* b : {cmdApplyDocumentFormatting, cmdOptions, cmdDone, cmdCancel}) b->setAutoDefault(false);
    cmdDone->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOptions);
    buttons->addStretch();
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons);

    // Connections are made only after every widget they refer to exists.
    ConnectControls();

    TranslateForm(this);
    FixDialogSize(*this);
}

QWidget* frmConversionOptions::BuildGeneralPage() {
    auto* general = new QWidget;
    auto* frame3 =
        Named(new QGroupBox(QStringLiteral("Pages to convert (e.g. \"5\" or \"4,7-10\")")), QStringLiteral("Frame3"));
    txtTiffPagesToDo = Named(new QLineEdit(QStringLiteral("1")), QStringLiteral("txtTiffPagesToDo"));
    auto* frame3Layout = new QVBoxLayout(frame3);
    frame3Layout->addWidget(txtTiffPagesToDo);
    frame3Layout->addWidget(
        Named(new QLabel(QStringLiteral("Use * or blank for all pages.")), QStringLiteral("Label7")));

    auto* frame1 = Named(new QGroupBox(QStringLiteral("Image Properties")), QStringLiteral("Frame1"));
    // Quality runs from 0 to 100 and starts at 75, matching the label's starting text.
    HScrollValue = Named(new QScrollBar(Qt::Horizontal), QStringLiteral("HScrollValue"));
    HScrollValue->setRange(0, 100);
    HScrollValue->setValue(75);
    LabelValue = Named(new QLabel(QStringLiteral("75")), QStringLiteral("LabelValue"));
    LabelValue->setProperty(kTagProperty, kTranslateFalse);
    txtResolution = Named(new QLineEdit, QStringLiteral("txtResolution"));
    txtWidth = Named(new QLineEdit, QStringLiteral("txtWidth"));
    txtHeight = Named(new QLineEdit, QStringLiteral("txtHeight"));
    auto* grid = new QGridLayout(frame1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Quality")), QStringLiteral("Label6")), 0, 0);
    grid->addWidget(HScrollValue, 0, 1);
    grid->addWidget(LabelValue, 0, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Resolution")), QStringLiteral("Label1")), 1, 0);
    grid->addWidget(txtResolution, 1, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("DPI")), QStringLiteral("Label8")), 1, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Width")), QStringLiteral("Label4")), 2, 0);
    grid->addWidget(txtWidth, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Set to 0 for autosize")), 2, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Height")), QStringLiteral("Label5")), 3, 0);
    grid->addWidget(txtHeight, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Set to 0 for autosize")), 3, 2);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(frame3);
    generalLayout->addWidget(frame1);
    generalLayout->addStretch();
    return general;
}

QWidget* frmConversionOptions::BuildTiffPage() {
    auto* tiff = new QWidget;
    auto* frame2 = Named(new QGroupBox(QStringLiteral("Converting TO a TIFF file")), QStringLiteral("Frame2"));
    auto* frame4 = Named(new QGroupBox(QStringLiteral("When Converting Create")), QStringLiteral("Frame4"));
    // Index 1 is Single file and index 0 is Multiple files, which matches lSingleFile 1 or 0 in
    // Setup and cmdDone_Click.
    rbSingleFile[1] = Named(new QRadioButton(QStringLiteral("Single file")), QStringLiteral("rbSingleFile_1"));
    rbSingleFile[0] = Named(new QRadioButton(QStringLiteral("Multiple files")), QStringLiteral("rbSingleFile_0"));
    auto* frame4Layout = new QVBoxLayout(frame4);
    frame4Layout->addWidget(rbSingleFile[1]);
    frame4Layout->addWidget(rbSingleFile[0]);
    cbTiffAppendTo =
        Named(new QCheckBox(QStringLiteral("Append to an existing TIFF file")), QStringLiteral("cbTiffAppendTo"));
    auto* label10 = Named(new QLabel(QStringLiteral("Compression Method")), QStringLiteral("Label10"));
    static const char* const kCompressions[] = {"No compression", "LZW Compression", "RLE Compression (1bpp)",
                                                "CCITT3 Compression (1bpp)", "CCITT4 Compression (1bpp)"};
    // The group makes the five boxes exclusive. Each box's id equals its position, which is the
    // compression index in the record.
    auto* compressionGroup = new QButtonGroup(this);
    auto* frame2Layout = new QVBoxLayout(frame2);
    frame2Layout->addWidget(frame4);
    frame2Layout->addWidget(cbTiffAppendTo);
    frame2Layout->addWidget(label10);
    // The loop bound of 5 matches kCompressions, the array size that Setup's range check relies
    // on, and cmdDone_Click's loop.
    for (int i = 0; i < 5; ++i) {
        rbTiffCompressionMethod[static_cast<std::size_t>(i)] =
            Named(new QRadioButton(QString::fromLatin1(kCompressions[i])),
                  QStringLiteral("rbTiffCompressionMethod_%1").arg(i));
        compressionGroup->addButton(rbTiffCompressionMethod[static_cast<std::size_t>(i)], i);
        frame2Layout->addWidget(rbTiffCompressionMethod[static_cast<std::size_t>(i)]);
        // The writers take no compression choice from here: the boxes stay hidden.
        rbTiffCompressionMethod[static_cast<std::size_t>(i)]->setVisible(false);
    }
    // Although hidden, the append box and the compression boxes are still loaded by Setup and
    // written back by cmdDone_Click.
    cbTiffAppendTo->setVisible(false);
    label10->setVisible(false);
    auto* tiffLayout = new QVBoxLayout(tiff);
    tiffLayout->addWidget(frame2);
    tiffLayout->addStretch();
    return tiff;
}

QWidget* frmConversionOptions::BuildFormatPage() {
    auto* format = new QWidget;
    auto* frame5 = Named(new QGroupBox, QStringLiteral("Frame5"));
    cmdApplyDocumentFormatting = Named(new QPushButton(QStringLiteral("Apply document formatting")),
                                       QStringLiteral("cmdApplyDocumentFormatting"));
    auto* label9 =
        Named(new QLabel(QStringLiteral("Here you can apply formatting to a document before converting to "
                                        "an image. NOTE: This does not apply to input files that are PDF files.")),
              QStringLiteral("Label9"));
    label9->setWordWrap(true);
    auto* frame5Layout = new QVBoxLayout(frame5);
    frame5Layout->addWidget(cmdApplyDocumentFormatting);
    frame5Layout->addWidget(label9);
    auto* formatLayout = new QVBoxLayout(format);
    formatLayout->addWidget(frame5);
    formatLayout->addStretch();
    return format;
}

void frmConversionOptions::ConnectControls() {
    // Keeps the number label in step with the scroll bar while it is dragged.
    connect(HScrollValue, &QScrollBar::valueChanged, this, [this](int value) { LabelValue->setNum(value); });
    connect(cmdDone, &QPushButton::clicked, this, [this] { cmdDone_Click(); });
    // Rejecting leaves sDataTransfer as Setup found it, so EditImageConversionOptions reports no
    // change.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdApplyDocumentFormatting, &QPushButton::clicked, this, [this] {
        frmQDLAdvancedOptions dialog(frmMother, this);
        dialog.exec();
    });
    connect(cmdOptions, &QPushButton::clicked, this, [this] {
        frmOptions dialog(frmMother, this);
        dialog.exec();
    });
    CycleTabsWithCtrlTab(*this, *SSTab1);
}

void frmConversionOptions::Setup() {
    // Setup reads sDataTransfer, so the caller has to set it before calling Setup.
    const jobs::ImageOptionsFields fields = jobs::ReadImageOptions(sDataTransfer);
    // An index the list does not have shows, and is applied, as no compression.
    const auto compression =
        static_cast<std::size_t>(fields.lCompression >= 0 && fields.lCompression < 5 ? fields.lCompression : 0);
    // For example, an lCompression of 7 checks "No compression", and Apply then stores 0.
    rbTiffCompressionMethod[compression]->setChecked(true);
    txtTiffPagesToDo->setText(Q(fields.sPages));
    cbTiffAppendTo->setChecked(fields.bAppend);
    // The scroll bar clamps the value to its range of 0 to 100. The label is then set from the
    // clamped value, so 150 shows 100. It is set directly because valueChanged does not fire when
    // the value is already 75.
    HScrollValue->setValue(fields.lQuality);
    LabelValue->setNum(HScrollValue->value());
    txtResolution->setText(QString::number(fields.lResolution));
    txtWidth->setText(QString::number(fields.lWidth));
    txtHeight->setText(QString::number(fields.lHeight));
    // Any value other than 1 selects Multiple files.
    rbSingleFile[fields.lSingleFile == 1 ? 1 : 0]->setChecked(true);
}

void frmConversionOptions::cmdDone_Click() {
    std::int32_t compression = 0;
    // If no box is checked, the index stays 0.
    for (std::size_t i = 0; i < rbTiffCompressionMethod.size(); ++i) {
        if (rbTiffCompressionMethod[i]->isChecked()) {
            compression = static_cast<std::int32_t>(i);
            break;
        }
    }
    // A "^" would split the record.
    QString pages = txtTiffPagesToDo->text();
    pages.remove(QLatin1Char('^'));
    // Writing the text back means the box shows exactly what will be stored.
    txtTiffPagesToDo->setText(pages);
    // What a run could not use is refused here, as the command line refuses it, instead of being
    // stored as a record that converts nothing (pages "abc") or silently becomes another value (a
    // width too large for a number becoming 0, "autosize"). Blank keeps its documented meaning:
    // every page, the default resolution, autosize.
    foundation::Host& host = frmMother.host;
    // Shows the message, switches to the General tab where the three checked boxes are, and
    // selects the box that was refused. Returning through it leaves the dialog open and
    // sDataTransfer unchanged.
    const auto refuse = [this, &host](QLineEdit* box, const char* text) {
        host.ShowMessageBox(host.Translate(text), "", foundation::BoxButtons::Ok, foundation::BoxIcon::Exclamation);
        SSTab1->setCurrentIndex(0);
        box->setFocus();
        box->selectAll();
    };
    // Blank pages are allowed. Text such as "abc" that does not read as pages is refused.
    if (!pages.trimmed().isEmpty() && !jobs::ReadsAsPages(S(pages))) return refuse(txtTiffPagesToDo, kPagesNotReadable);
    // These starting values are what a blank box contributes to the record.
    std::int32_t resolution = 100;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Reads the trimmed text. Empty is accepted, and otherwise the text must read as a whole
    // number no lower than least. For example, " 300 " gives 300, while "-5" or "12px" is refused.
    const auto read = [](QLineEdit* box, std::int32_t& value, std::int32_t least) {
        const std::string text = S(box->text().trimmed());
        return text.empty() || (ReadWholeNumber(text, value) && value >= least);
    };
    // A resolution of 0 stands for the run's default, as an empty record gives it.
    if (!read(txtResolution, resolution, 0)) return refuse(txtResolution, kResolutionNotReadable);
    if (!read(txtWidth, width, 0)) return refuse(txtWidth, kSizeNotReadable);
    if (!read(txtHeight, height, 0)) return refuse(txtHeight, kSizeNotReadable);
    const std::int32_t singleFile = rbSingleFile[1]->isChecked() ? 1 : 0;
    const bool append = cbTiffAppendTo->isChecked();
    const std::int32_t quality = HScrollValue->value();
    // The quality is passed as text and the other values as numbers.
    sDataTransfer = jobs::BuildImageOptions(S(pages), compression, append, std::to_string(quality), resolution, width,
                                            height, singleFile);
    // The quality callback is optional and is skipped when unset.
    if (frmMother.SetImageFileQuality) frmMother.SetImageFileQuality(quality);
    accept();
}

bool EditImageConversionOptions(OptionsMother& frmMother, QWidget* owner, std::string& sImageConversionOptions) {
    frmConversionOptions dialog(frmMother, owner);
    dialog.sDataTransfer = sImageConversionOptions;
    dialog.Setup();
    dialog.exec();
    // Only a record whose text differs counts as a change. Cancel, or an Apply that rebuilds the
    // same text, returns false and leaves the caller's string as it was.
    if (dialog.sDataTransfer == sImageConversionOptions) return false;
    sImageConversionOptions = dialog.sDataTransfer;
    return true;
}

}  // namespace ui
