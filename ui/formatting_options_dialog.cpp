/*
 * Builds the document formatting options dialog over frmMother: five tabs, each an enforce box
 * that reveals a button or the image panel, plus the units, Options, Cancel and Apply. Load puts
 * the settings into the controls and puts the paragraph and font values into frmMother.formatting,
 * which the font and paragraph dialogs then edit. Apply reads those values back only for enforced
 * groups, writes the other switches, and accepts. The unit buttons write glnMeasurement as soon as
 * they are clicked, which Cancel does not undo.
 */
#include "ui/formatting_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/dialog_rules.h"
#include "ui/font_paragraph_dialogs.h"
#include "ui/options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/pdf_options_dialog.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// Word-wrapped captions let the long image texts fit beside their controls.
QLabel* Wrapped(const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

}  // namespace

frmQDLAdvancedOptions::frmQDLAdvancedOptions(OptionsMother& mother, QWidget* owner)
    : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmQDLAdvancedOptions"));
    SetUpOptionDialog(*this, QStringLiteral("Document Formatting Options"));

    auto* label7 = Named(new QLabel(QStringLiteral("The output file can be modfied by changing the settings below:")),
                         QStringLiteral("Label7"));
    tsDisplay = Named(new QTabWidget, QStringLiteral("tsDisplay"));

    // BuildPages must come first: it creates the page buttons the loop below sets up.
    BuildPages();

    auto* frame1 = Named(new QGroupBox(QStringLiteral("Units")), QStringLiteral("Frame1"));
    // Indexed by the glnMeasurement value each stands for; index 0 is not set here.
    rbUnits[2] = Named(new QRadioButton(QStringLiteral("Metric")), QStringLiteral("rbUnits_2"));
    rbUnits[1] = Named(new QRadioButton(QStringLiteral("English")), QStringLiteral("rbUnits_1"));
    auto* unitsLayout = new QHBoxLayout(frame1);
    unitsLayout->addWidget(rbUnits[2]);
    unitsLayout->addWidget(rbUnits[1]);

    cmdOptions = Named(new QPushButton(QStringLiteral("Options")), QStringLiteral("cmdOptions"));
    cmdCancel = Named(new QPushButton(QStringLiteral("&Cancel")), QStringLiteral("cmdCancel"));
    cmdApply = Named(new QPushButton(QStringLiteral("&Apply")), QStringLiteral("cmdApply"));
    // No button but Apply takes Return, so Return always applies.
    for (QPushButton* b : {cmdChangePageSettings, cmdChangeParagraphSettings, cmdChangeFontSettings,
                           cmdChangePDFSettings, cmdOptions, cmdCancel, cmdApply})
        b->setAutoDefault(false);
    cmdApply->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(frame1);
    bottom->addStretch();
    bottom->addWidget(cmdOptions);
    bottom->addWidget(cmdCancel);
    bottom->addWidget(cmdApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label7);
    layout->addWidget(tsDisplay);
    layout->addLayout(bottom);

    // Connected before Load, so the checks Load sets already emit toggled and reveal each ticked
    // group.
    ConnectControls();

    Load();
    // Sized once, translated, for all five tabs side by side and the fullest page.
    FixDialogSize(*this);
}

void frmQDLAdvancedOptions::BuildPages() {
    // One page per group: its enforce box over what the box reveals.
    auto page = [this](int index, QCheckBox* box, QWidget* revealed, const char* tab) {
        auto* frame = Named(new QWidget, QStringLiteral("FrameArray_%1").arg(index));
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(box);
        layout->addWidget(revealed);
        layout->addStretch();
        // Hidden until the enforce box's toggled signal shows it.
        revealed->setVisible(false);
        // Ticking the box reveals in a place kept for it: nothing moves, the dialog keeps its size.
        KeepPlaceWhenHidden({revealed});
        connect(box, &QCheckBox::toggled, revealed, &QWidget::setVisible);
        tsDisplay->addTab(frame, QString::fromLatin1(tab));
        return layout;
    };
    cbChangePageSettings = Named(new QCheckBox(QStringLiteral("Enforce &Page And Document Settings")),
                                 QStringLiteral("cbChangePageSettings"));
    cmdChangePageSettings = Named(new QPushButton(QStringLiteral("Change Page and Document Settings")),
                                  QStringLiteral("cmdChangePageSettings"));
    cbChangeParagraphSettings = Named(new QCheckBox(QStringLiteral("Enforce Paragraph Formatting")),
                                      QStringLiteral("cbChangeParagraphSettings"));
    cmdChangeParagraphSettings = Named(new QPushButton(QStringLiteral("Change Paragraph Formatting")),
                                       QStringLiteral("cmdChangeParagraphSettings"));
    cbChangeFontSettings =
        Named(new QCheckBox(QStringLiteral("Enforce &Font")), QStringLiteral("cbChangeFontSettings"));
    cmdChangeFontSettings =
        Named(new QPushButton(QStringLiteral("Change Font")), QStringLiteral("cmdChangeFontSettings"));
    cbChangePDFSettings =
        Named(new QCheckBox(QStringLiteral("Enforce PDF Settings")), QStringLiteral("cbChangePDFSettings"));
    cmdChangePDFSettings =
        Named(new QPushButton(QStringLiteral("Change PDF Settings")), QStringLiteral("cmdChangePDFSettings"));
    cbChangeImageQuality =
        Named(new QCheckBox(QStringLiteral("Enforce Image Quality Settings")), QStringLiteral("cbChangeImageQuality"));

    BuildImageQualityFrame();

    page(0, cbChangePageSettings, cmdChangePageSettings, "Page And Document Settings");
    page(1, cbChangeParagraphSettings, cmdChangeParagraphSettings, "Paragraph Formatting");
    page(2, cbChangeFontSettings, cmdChangeFontSettings, "Font");
    page(3, cbChangePDFSettings, cmdChangePDFSettings, "PDF Options");
    QVBoxLayout* images = page(4, cbChangeImageQuality, frameImageQuality, "Images");
    // Index 2 puts the embed box under the revealed panel and above the stretch; it shows whatever
    // the enforce box is.
    images->insertWidget(2, cbEmbedImageIntoOutput);
}

void frmQDLAdvancedOptions::BuildImageQualityFrame() {
    frameImageQuality = Named(new QWidget, QStringLiteral("frameImageQuality"));
    comboImageCompressionQuality = Named(new QComboBox, QStringLiteral("comboImageCompressionQuality"));
    // Entry i holds the number i, so the current index is the quality itself.
    for (int i = 0; i <= 100; ++i) comboImageCompressionQuality->addItem(QString::number(i));
    // Tagged so the translation leaves these numbers alone.
    comboImageCompressionQuality->setProperty(kTagProperty, kTranslateFalse);
    txtImageResolution = Named(new QLineEdit, QStringLiteral("txtImageResolution"));
    auto* qualityLayout = new QGridLayout(frameImageQuality);
    qualityLayout->addWidget(Wrapped("Image Compression Quality (100 highest, 1 lowest quality. 0 for default)"), 0, 0);
    qualityLayout->addWidget(comboImageCompressionQuality, 0, 1);
    qualityLayout->addWidget(
        Wrapped("Image Resolution (Sets the maximum resolution for all images in the document in dots per inch when "
                "the document is saved. If an image's resolution is larger than this property's value, it is "
                "reduced, otherwise it is not changed. If this property's value is zero, which is the default value, "
                "the default resolution of each image is used.)"),
        1, 0);
    qualityLayout->addWidget(txtImageResolution, 1, 1);
    cbEmbedImageIntoOutput =
        Named(new QCheckBox(QStringLiteral("Embed Images Into Output")), QStringLiteral("cbEmbedImageIntoOutput"));
}

void frmQDLAdvancedOptions::ConnectControls() {
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdChangePageSettings, &QPushButton::clicked, this, [this] {
        frmQDLPageDlg dialog(frmMother, this);
        dialog.exec();
    });
    connect(cmdChangePDFSettings, &QPushButton::clicked, this, [this] {
        frmQDLPDFOptions dialog(frmMother, this);
        dialog.exec();
    });
    connect(cmdChangeFontSettings, &QPushButton::clicked, this, [this] { FontDialog(this, frmMother.formatting); });
    connect(cmdChangeParagraphSettings, &QPushButton::clicked, this, [this] {
        frmParagraph dialog(frmMother.formatting, frmMother.settings.glnMeasurement, this);
        dialog.exec();
    });
    connect(cmdOptions, &QPushButton::clicked, this, [this] {
        frmOptions dialog(frmMother, this);
        dialog.exec();
    });
    // The unit is written to the settings at once, before the paragraph dialog reads it.
    connect(rbUnits[1], &QRadioButton::clicked, this, [this] { frmMother.settings.glnMeasurement = 1; });
    connect(rbUnits[2], &QRadioButton::clicked, this, [this] { frmMother.settings.glnMeasurement = 2; });
    CycleTabsWithCtrlTab(*this, *tsDisplay);
}

void frmQDLAdvancedOptions::Load() {
    TranslateForm(this);
    // Each load opens on the first tab.
    tsDisplay->setCurrentIndex(0);
    const foundation::MainSettings& s = frmMother.settings;
    cbChangePageSettings->setChecked(s.bOverridePageSettings);
    // The stored values go into the formatting state whether or not their group is enforced: a
    // box ticked here and applied must store what the user sees, not whatever the state held.
    PutParagraphValues(s, frmMother.formatting);
    cbChangeParagraphSettings->setChecked(s.bOverrideParagraphSettings);
    cbChangeFontSettings->setChecked(s.bOverrideFontSettings);
    PutFontValues(s, frmMother.formatting);
    cbChangeImageQuality->setChecked(s.bOverrideImageSettings);
    cbChangePDFSettings->setChecked(s.bOverridePDFSettings);
    // A stored quality the list lacks selects nothing, and Apply then keeps it.
    comboImageCompressionQuality->setCurrentIndex(
        s.lImageComparessionQuality >= 0 && s.lImageComparessionQuality <= 100 ? s.lImageComparessionQuality : -1);
    txtImageResolution->setText(QString::number(s.lImageMaxResolution));
    cbEmbedImageIntoOutput->setChecked(s.bEmbedImageIntoOutput);
    // Any measurement other than 1 selects Metric.
    rbUnits[s.glnMeasurement == 1 ? 1 : 2]->setChecked(true);
}

void frmQDLAdvancedOptions::cmdApply_Click() {
    foundation::MainSettings& s = frmMother.settings;
    s.bOverridePageSettings = cbChangePageSettings->isChecked();
    if (cbChangeParagraphSettings->isChecked()) {
        s.bOverrideParagraphSettings = true;
        // An unticked group clears its flag but leaves its stored values as they were.
        ReadParagraphValues(frmMother.formatting, s);
    } else {
        s.bOverrideParagraphSettings = false;
    }
    if (cbChangeFontSettings->isChecked()) {
        s.bOverrideFontSettings = true;
        ReadFontValues(frmMother.formatting, s);
    } else {
        s.bOverrideFontSettings = false;
    }
    if (cbChangeImageQuality->isChecked()) {
        s.bOverrideImageSettings = true;
        // Index -1, from a quality the list lacks, keeps the stored one.
        if (comboImageCompressionQuality->currentIndex() >= 0)
            s.lImageComparessionQuality = comboImageCompressionQuality->currentIndex();
        // The control takes no negative resolution; such a text is kept out like one that is no number.
        std::int32_t resolution = 0;
        // A text ReadRoundedNumber cannot read, or a negative number, leaves the stored
        // resolution.
        if (ReadRoundedNumber(S(txtImageResolution->text()), resolution) && resolution >= 0)
            s.lImageMaxResolution = resolution;
    } else {
        s.bOverrideImageSettings = false;
    }
    // These two are written whether or not the image group is enforced.
    s.bEmbedImageIntoOutput = cbEmbedImageIntoOutput->isChecked();
    s.bOverridePDFSettings = cbChangePDFSettings->isChecked();
    accept();
}

}  // namespace ui
