/*
 * Edits the main settings' page setup: paper size and orientation, four margins, and the HTML
 * stylesheet option and file. Sizes are stored in twips and shown in the unit glnMeasurement
 * names, where 1 shows the translated "inch" and any other value shows cm; engine's
 * TwipsToUnitText and UnitTextToTwips convert between the two. The constructor builds three
 * frames, wires the handlers and fixes fonts, and then Load fills the controls. Every text change
 * in a measurement reruns the validity rule that enables Apply and shows the red warning.
 * btnOK_Click converts the fields back to twips, writes them and accepts.
 */
#include "ui/page_setup_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/text_control_wrapper.h"
#include "foundation/translator.h"
#include "ui/dialog_rules.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// Used only for the orientation comparison; text that ReadUserNumber rejects counts as 0, so a
// width of "abc" against a height of 11 compares as 0 < 11.
double FieldNumber(const QLineEdit* field) {
    double value = 0;
    return engine::ReadUserNumber(S(field->text()), value) ? value : 0;
}

// A measurement box: plain face, no frame, on white.
QLineEdit* MeasurementField(const char* name, const QFont& controlFace) {
    auto* edit = Named(new QLineEdit, QString::fromLatin1(name));
    edit->setFont(controlFace);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("background: white;"));
    return edit;
}

}  // namespace

// setFont makes the window bold; controlFace is that face unbolded, and frameFace is the bold face
// at 11.25 points for the frame captions.
frmQDLPageDlg::frmQDLPageDlg(OptionsMother& mother, QWidget* owner) : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmQDLPageDlg"));
    SetUpOptionDialog(*this, QStringLiteral("Page Setup"));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    QFont frameFace = font();
    frameFace.setPointSizeF(11.25);
    QFont controlFace = font();
    controlFace.setBold(false);

    // The six unit labels are made before the frames because the frames place them: entries 0 to 3
    // go beside the margins, and 4 and 5 go beside width and height. Load sets their text to the
    // unit name, and they are tagged kTranslateFalse like the paper list and the stylesheet file
    // box.
    for (std::size_t i = 0; i < lblMeasurement.size(); ++i) {
        lblMeasurement[i] = Named(new QLabel, QStringLiteral("lblMeasurement_%1").arg(i));
        lblMeasurement[i]->setProperty(kTagProperty, kTranslateFalse);
    }

    auto* paper = BuildPaperFrame(controlFace);
    auto* margins = BuildMarginsFrame(controlFace);
    auto* styles = BuildStyleSheetFrame();

    lblInvalid = Named(new QLabel(QStringLiteral("A setting is invalid.  Please correct before applying.")),
                       QStringLiteral("lblInvalid"));
    lblInvalid->setStyleSheet(QStringLiteral("color: red;"));
    lblInvalid->setVisible(false);
    btnOK = Named(new QPushButton(QStringLiteral("&Apply")), QStringLiteral("btnOK"));
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("btnCancel"));
    // No button becomes default by taking focus; Apply is the only default, so Enter anywhere
    // reaches btnOK_Click, which checks validity again.
    for (QPushButton* b : {btnOK, btnCancel}) b->setAutoDefault(false);
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblInvalid);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(paper);
    left->addWidget(margins);
    columns->addLayout(left);
    columns->addWidget(styles);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    ConnectControls();

    // The window's face is bold, its controls' is not: every control gets the plain face before
    // the frames take their larger caption face, or labels and option buttons would inherit bold.
    const std::initializer_list<QWidget*> frames{paper, margins, styles};
    // Only direct children of the dialog and the three frames are visited; a control whose font
    // was already set, such as the paper list and the measurement fields, keeps that font because
    // setFont marks it WA_SetFont.
    for (QWidget* holder : std::initializer_list<QWidget*>{this, paper, margins, styles}) {
        for (QWidget* control : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (std::find(frames.begin(), frames.end(), control) == frames.end() &&
                !control->testAttribute(Qt::WA_SetFont))
                control->setFont(controlFace);
        }
    }
    for (QWidget* frame : frames) SetFrameCaptionFont(*frame, frameFace);
    KeepPlaceWhenHidden({lblInvalid});
    // Load runs after ConnectControls; each setText it makes raises textChanged, so validity is
    // rechecked as the fields fill, and it ends with an explicit check. The size is fixed only
    // once the content is in place.
    Load();
    FixDialogSize(*this);
}

// The paper list spans the top row; width and height take rows 1 and 2, each with its unit label,
// and the orientation buttons take row 3.
QGroupBox* frmQDLPageDlg::BuildPaperFrame(const QFont& controlFace) {
    auto* paper = Named(new QGroupBox(QStringLiteral("&Paper size")), QStringLiteral("frm3D_0"));
    cboPaperSize = Named(new QComboBox, QStringLiteral("cboPaperSize"));
    cboPaperSize->setFont(controlFace);
    cboPaperSize->setProperty(kTagProperty, kTranslateFalse);
    txtPaperWidth = MeasurementField("txtPaperWidth", controlFace);
    txtPaperHeight = MeasurementField("txtPaperHeight", controlFace);
    rbPortrait = Named(new QRadioButton(QStringLiteral("Portrait")), QStringLiteral("rbPortrait"));
    rbLandscape = Named(new QRadioButton(QStringLiteral("Landscape")), QStringLiteral("rbLandscape"));
    auto* paperLayout = new QGridLayout(paper);
    paperLayout->addWidget(cboPaperSize, 0, 0, 1, 3);
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"));
    widthLabel->setBuddy(txtPaperWidth);
    auto* heightLabel = new QLabel(QStringLiteral("&Height:"));
    heightLabel->setBuddy(txtPaperHeight);
    paperLayout->addWidget(widthLabel, 1, 0);
    paperLayout->addWidget(txtPaperWidth, 1, 1);
    paperLayout->addWidget(lblMeasurement[4], 1, 2);
    paperLayout->addWidget(heightLabel, 2, 0);
    paperLayout->addWidget(txtPaperHeight, 2, 1);
    paperLayout->addWidget(lblMeasurement[5], 2, 2);
    paperLayout->addWidget(rbPortrait, 3, 0);
    paperLayout->addWidget(rbLandscape, 3, 1);
    return paper;
}

// Rows 0 to 3 are Left, Top, Right and Bottom, each with the unit label of the same index.
QGroupBox* frmQDLPageDlg::BuildMarginsFrame(const QFont& controlFace) {
    auto* margins = Named(new QGroupBox(QStringLiteral("Page margins")), QStringLiteral("frm3D_1"));
    txtLeftMargin = MeasurementField("txtLeftMargin", controlFace);
    txtTopMargin = MeasurementField("txtTopMargin", controlFace);
    txtRightMargin = MeasurementField("txtRightMargin", controlFace);
    txtBottomMargin = MeasurementField("txtBottomMargin", controlFace);
    auto* marginLayout = new QGridLayout(margins);
    const std::array<std::pair<const char*, QLineEdit*>, 4> marginFields{{{"&Left:", txtLeftMargin},
                                                                          {"&Top:", txtTopMargin},
                                                                          {"&Right:", txtRightMargin},
                                                                          {"&Bottom:", txtBottomMargin}}};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(marginFields[static_cast<std::size_t>(i)].first));
        label->setBuddy(marginFields[static_cast<std::size_t>(i)].second);
        marginLayout->addWidget(label, i, 0);
        marginLayout->addWidget(marginFields[static_cast<std::size_t>(i)].second, i, 1);
        marginLayout->addWidget(lblMeasurement[static_cast<std::size_t>(i)], i, 2);
    }
    return margins;
}

// The buttons are made in option order 0 to 3, the values of lQDLStyleSheetOption, but laid out as
// 0, 1, 3, 2; their names keep the option index, not the position on screen.
QGroupBox* frmQDLPageDlg::BuildStyleSheetFrame() {
    auto* styles = Named(new QGroupBox(QStringLiteral("HTML stylesheet save options")), QStringLiteral("frm3D_2"));
    static const char* const kStyleOptions[] = {"No stylesheet", "Inline stylesheet",
                                                "Save but do not overwirte existing file",
                                                "Save stylesheet in seperate file"};
    auto* styleLayout = new QVBoxLayout(styles);
    for (int i = 0; i < 4; ++i)
        optStylesheetOptions[static_cast<std::size_t>(i)] = Named(
            new QRadioButton(QString::fromLatin1(kStyleOptions[i])), QStringLiteral("optStylesheetOptions_%1").arg(i));
    for (int i : {0, 1, 3, 2}) styleLayout->addWidget(optStylesheetOptions[static_cast<std::size_t>(i)]);
    lblStylesheetFile = Named(new QLabel(QStringLiteral("Stylesheet file:")), QStringLiteral("lblStylesheetFile"));
    txtStylesheetFile = Named(new QLineEdit, QStringLiteral("txtStylesheetFile"));
    txtStylesheetFile->setProperty(kTagProperty, kTranslateFalse);
    styleLayout->addWidget(lblStylesheetFile);
    styleLayout->addWidget(txtStylesheetFile);
    return styles;
}

// activated fires only on a user's choice and not on setCurrentIndex, so
// SelectPaperSizeFromDimensions calls cboPaperSize_Click itself. Width and height rematch the
// paper size on editingFinished and not on each keystroke, so a half-typed value never snaps to a
// named size. Each stylesheet button passes its option index.
void frmQDLPageDlg::ConnectControls() {
    connect(cboPaperSize, &QComboBox::activated, this, [this] { cboPaperSize_Click(); });
    connect(rbPortrait, &QRadioButton::clicked, this, [this] { UpdateForPortraitLandscape(false); });
    connect(rbLandscape, &QRadioButton::clicked, this, [this] { UpdateForPortraitLandscape(true); });
    connect(txtPaperWidth, &QLineEdit::editingFinished, this, [this] { SelectPaperSizeFromDimensions(); });
    connect(txtPaperHeight, &QLineEdit::editingFinished, this, [this] { SelectPaperSizeFromDimensions(); });
    for (QLineEdit* edit :
         {txtPaperWidth, txtPaperHeight, txtLeftMargin, txtTopMargin, txtRightMargin, txtBottomMargin})
        connect(edit, &QLineEdit::textChanged, this, [this] { IsPageSetupValid(); });
    for (int i = 0; i < 4; ++i)
        connect(optStylesheetOptions[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { optStylesheetOptions_Click(i); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Translates the form first, then sets the unit labels and refills the paper list from kPaperSizes
// on every load.
void frmQDLPageDlg::Load() {
    TranslateForm(this);
    const foundation::MainSettings& s = frmMother.settings;
    const std::int16_t unit = s.glnMeasurement;
    const QString unitName = unit == 1 ? QString::fromStdString(foundation::Translate("inch")) : QStringLiteral("cm");
    for (QLabel* label : lblMeasurement) label->setText(unitName);
    cboPaperSize->clear();
    for (const PaperSize& paper : kPaperSizes) cboPaperSize->addItem(QString::fromLatin1(paper.name));
    auto show = [unit](QLineEdit* edit, std::int32_t twips) {
        edit->setText(Q(engine::TwipsToUnitText(static_cast<float>(twips), unit)));
    };
    show(txtLeftMargin, s.lQDLPageMarginL);
    show(txtTopMargin, s.lQDLPageMarginT);
    show(txtRightMargin, s.lQDLPageMarginR);
    show(txtBottomMargin, s.lQDLPageMarginB);
    show(txtPaperWidth, s.lQDLPageWidth);
    show(txtPaperHeight, s.lQDLPageHeight);
    // Picks the list entry that matches the stored size. Orientation is not set yet, so
    // cboPaperSize_Click swaps nothing here; the orientation call below does that.
    SelectPaperSizeFromDimensions();
    // An out-of-range stored option, such as 7 or -1, shows as option 0.
    const int option = s.lQDLStyleSheetOption >= 0 && s.lQDLStyleSheetOption <= 3 ? s.lQDLStyleSheetOption : 0;
    optStylesheetOptions[static_cast<std::size_t>(option)]->setChecked(true);
    // setChecked emits no clicked signal, so the file box's enabled state is applied by a direct
    // call.
    optStylesheetOptions_Click(option);
    txtStylesheetFile->setText(Q(s.sQDLStyleSheetFile));
    (s.bQDLPortrait ? rbPortrait : rbLandscape)->setChecked(true);
    // For the same reason, orientation is applied directly; a stored size that contradicts
    // bQDLPortrait is swapped here, so landscape with width 8.5 and height 11 shows 11 and 8.5.
    UpdateForPortraitLandscape(!s.bQDLPortrait);
    IsPageSetupValid();
}

// Converts both fields to twips in the current unit and lets MatchPaperSize choose the index. For
// an index of kUserDefinedPaper or above, or -1, cboPaperSize_Click leaves the typed values as
// they are.
void frmQDLPageDlg::SelectPaperSizeFromDimensions() {
    const std::int16_t unit = frmMother.settings.glnMeasurement;
    const int index = MatchPaperSize(engine::UnitTextToTwips(S(txtPaperWidth->text()), unit),
                                     engine::UnitTextToTwips(S(txtPaperHeight->text()), unit));
    cboPaperSize->setCurrentIndex(index);
    cboPaperSize_Click();
}

// A named size overwrites both fields with its entry's width and height, and with Landscape on,
// UpdateForPortraitLandscape then swaps them if the height is the larger.
void frmQDLPageDlg::cboPaperSize_Click() {
    const int index = cboPaperSize->currentIndex();
    if (index >= 0 && index < kUserDefinedPaper) {
        const PaperSize& paper = kPaperSizes[static_cast<std::size_t>(index)];
        const std::int16_t unit = frmMother.settings.glnMeasurement;
        txtPaperWidth->setText(Q(engine::TwipsToUnitText(static_cast<float>(paper.width), unit)));
        txtPaperHeight->setText(Q(engine::TwipsToUnitText(static_cast<float>(paper.height), unit)));
    }
    if (rbLandscape->isChecked()) UpdateForPortraitLandscape(true);
}

// Swaps the texts, not the numbers, so the exact text typed is kept. Landscape wants width at
// least height and portrait the reverse, and equal sides are never swapped. The two setText calls
// each rerun validity, but neither rematches the paper list.
void frmQDLPageDlg::UpdateForPortraitLandscape(bool landscape) {
    const double width = FieldNumber(txtPaperWidth);
    const double height = FieldNumber(txtPaperHeight);
    if ((landscape && height > width) || (!landscape && height < width)) {
        const QString widthText = txtPaperWidth->text();
        txtPaperWidth->setText(txtPaperHeight->text());
        txtPaperHeight->setText(widthText);
    }
}

// Only options 2 and 3 save the stylesheet to a file, so only they enable the file name and its
// label.
void frmQDLPageDlg::optStylesheetOptions_Click(int index) {
    const bool file = index == 2 || index == 3;
    txtStylesheetFile->setEnabled(file);
    lblStylesheetFile->setEnabled(file);
}

// Passes the six texts in the current unit to the shared rule and mirrors its answer in Apply's
// enabled state and the warning's visibility.
bool frmQDLPageDlg::IsPageSetupValid() {
    const bool valid =
        ui::IsPageSetupValid({S(txtPaperWidth->text()), S(txtPaperHeight->text()), S(txtLeftMargin->text()),
                              S(txtTopMargin->text()), S(txtRightMargin->text()), S(txtBottomMargin->text())},
                             frmMother.settings.glnMeasurement);
    btnOK->setEnabled(valid);
    lblInvalid->setVisible(!valid);
    return valid;
}

void frmQDLPageDlg::btnOK_Click() {
    // Apply is disabled while the page is not valid; Enter on the default button must not slip past.
    if (!IsPageSetupValid()) return;
    foundation::MainSettings& s = frmMother.settings;
    const std::int16_t unit = s.glnMeasurement;
    // Each field is read back to twips in the unit it is shown in, the reverse of what Load did.
    auto twips = [unit](const QLineEdit* edit) { return engine::UnitTextToTwips(S(edit->text()), unit); };
    s.lQDLPageMarginL = twips(txtLeftMargin);
    s.lQDLPageMarginT = twips(txtTopMargin);
    s.lQDLPageMarginR = twips(txtRightMargin);
    s.lQDLPageMarginB = twips(txtBottomMargin);
    s.lQDLPageWidth = twips(txtPaperWidth);
    s.lQDLPageHeight = twips(txtPaperHeight);
    // Writes the index of the checked button; Load always checks one, so an option is always
    // written here.
    for (int i = 0; i < 4; ++i)
        if (optStylesheetOptions[static_cast<std::size_t>(i)]->isChecked()) s.lQDLStyleSheetOption = i;
    s.sQDLStyleSheetFile = S(txtStylesheetFile->text());
    s.bQDLPortrait = rbPortrait->isChecked();
    accept();
}

}  // namespace ui
