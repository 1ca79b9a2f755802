/*
 * A modal dialog over the search-and-replace switches and the report file path in the shared
 * MainSettings. Load copies the settings into the boxes and decides which boxes show from the
 * selected input type. Changes made by the user set bDirty. Apply writes all seven switches and
 * the path back and accepts; Cancel or Esc clears bDirty and rejects. ShowSearchAndReplaceOptions
 * runs the dialog and returns bDirty, which tells the caller whether the user changed anything
 * without cancelling.
 */
#include "ui/fenmoor_options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/help_file.h"
#include "jobs/file_type_codes.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/pickers.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

using foundation::MainSettings;

// The switches in the order of the dialog's boxes.
constexpr std::array<bool foundation::SearchAndReplaceSwitches::*, 7> kSwitches{
    &MainSettings::bCaseSensitive,
    &MainSettings::bUseRegularExpression,
    &MainSettings::bFenmWholeWordOnly,
    &MainSettings::bFenmBeginningOfLine,
    &MainSettings::bFenmEndOfLine,
    &MainSettings::bFenmMultiLine,
    &MainSettings::bFenmGenerateReportWhenDone,
};

}  // namespace

// Only the three plain-text input types count; any other code, -1 included, is not a text type.
bool IsSearchAndReplaceTextType(int inputType) {
    return inputType == jobs::FileTypeUnicodeText || inputType == jobs::FileTypeText ||
           inputType == jobs::FileTypeTextOther;
}

frmFenmoorAdvancedOptions::frmFenmoorAdvancedOptions(OptionsMother& mother, QWidget* owner)
    : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmFenmoorAdvancedOptions"));
    SetUpOptionDialog(*this, QStringLiteral("Search And Replace Advanced Options"));

    auto* frame = Named(new QGroupBox(QStringLiteral("Search And Replace Advanced Options")), "Frame1");
    cbCaseSensitive = Named(new QCheckBox(QStringLiteral("&Case Sensitive")), "cbCaseSensitive");
    cbUseRegularExpression = Named(new QCheckBox(QStringLiteral("Use Regular E&xpressions")), "cbUseRegularExpression");
    cbWholeWordOnly = Named(new QCheckBox(QStringLiteral("&Whole Word Only")), "cbWholeWordOnly");
    cbBeginningOfLine =
        Named(new QCheckBox(QStringLiteral("Do not match if found at BEGINNING of line")), "cbBeginningOfLine");
    cbEndOfLine = Named(new QCheckBox(QStringLiteral("Do not match if found at END of line")), "cbEndOfLine");
    cbMultiLine = Named(new QCheckBox(QStringLiteral("&Multi-Line Expression")), "cbMultiLine");
    cbGenerateReportWhenDone =
        Named(new QCheckBox(QStringLiteral("&Generate a report when done.")), "cbGenerateReportWhenDone");

    frameSelectReportFileName = Named(new QWidget, "frameSelectReportFileName");
    txtFenmoorReportPath = Named(new QLineEdit, "txtFenmoorReportPath");
    txtFenmoorReportPath->setProperty(kTagProperty, kTranslateFalse);
    cmdSelectScheduledJobFile = Named(new QPushButton(QStringLiteral("File..")), "cmdSelectScheduledJobFile");
    picScheduledJobFile = Named(new QToolButton, "picScheduledJobFile");
    picScheduledJobFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    picScheduledJobFile->setAutoRaise(true);
    auto* reportLayout = new QVBoxLayout(frameSelectReportFileName);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->addWidget(
        new QLabel(QStringLiteral("Select the file name of the report (e.g. c:\\myoutput\\Report.TXT)")));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtFenmoorReportPath);
    pathRow->addWidget(cmdSelectScheduledJobFile);
    pathRow->addWidget(picScheduledJobFile);
    reportLayout->addLayout(pathRow);

    auto* frameLayout = new QVBoxLayout(frame);
    for (QCheckBox* box : Boxes()) frameLayout->addWidget(box);
    frameLayout->addWidget(frameSelectReportFileName);

    cmdApply = Named(new QPushButton(QStringLiteral("&Apply")), "cmdApply");
    cmdCancel = Named(new QPushButton(QStringLiteral("Ca&ncel")), "cmdCancel");
    cmdHelpRegularExpression = Named(new QPushButton(QStringLiteral("&Help")), "cmdHelpRegularExpression");
    cmdHelpRegularExpression->setToolTip(QStringLiteral("Press for help"));
    // With auto-default off on every button, Enter always triggers Apply, the one default button,
    // wherever the focus is.
    for (QPushButton* b : {cmdApply, cmdCancel, cmdHelpRegularExpression, cmdSelectScheduledJobFile})
        b->setAutoDefault(false);
    cmdApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelpRegularExpression);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // clicked is emitted only by a user click, not by setChecked, so Load's own ticks never mark
    // the dialog dirty; the loading_ test only matters for textChanged.
    for (QCheckBox* box : Boxes())
        connect(box, &QCheckBox::clicked, this, [this] {
            if (!loading_) bDirty = true;
        });
    // The path row follows the report box only on a click; Load sets its first visibility.
    connect(cbGenerateReportWhenDone, &QCheckBox::clicked, this,
            [this](bool checked) { frameSelectReportFileName->setVisible(checked); });
    connect(txtFenmoorReportPath, &QLineEdit::textChanged, this, [this] {
        if (!loading_) bDirty = true;
    });
    connect(cmdSelectScheduledJobFile, &QPushButton::clicked, this, [this] { PickReportFile(); });
    connect(picScheduledJobFile, &QToolButton::clicked, this, [this] { PickReportFile(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Clearing bDirty here makes a cancelled session report no change even after boxes were
        // clicked.
        bDirty = false;
        reject();
    });
    connect(cmdHelpRegularExpression, &QPushButton::clicked, this, [] {
        foundation::ShowHelp(0, foundation::HelpContextSearchAndReplace, 1, foundation::sSearchAndReplaceHelpAddress);
    });

    // Load runs before the place-keeping and the size fix, so both see the final visibility of
    // every box.
    Load();
    // The report box shows and hides the report path: its place is kept, so the dialog holds still.
    // For a type without the report box the path never shows and takes no place.
    if (!cbGenerateReportWhenDone->isHidden()) KeepPlaceWhenHidden({frameSelectReportFileName});
    FixDialogSize(*this);
}

std::array<QCheckBox*, 7> frmFenmoorAdvancedOptions::Boxes() const {
    return {cbCaseSensitive, cbUseRegularExpression,  cbWholeWordOnly, cbBeginningOfLine, cbEndOfLine,
            cbMultiLine,     cbGenerateReportWhenDone};
}

void frmFenmoorAdvancedOptions::Load() {
    // loading_ is raised first because setText below fires textChanged, which would otherwise set
    // bDirty.
    loading_ = true;
    TranslateForm(this);
    const MainSettings& s = frmMother.settings;
    txtFenmoorReportPath->setText(Q(s.sFenmReportFileName));
    const auto boxes = Boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setChecked(s.*kSwitches[i]);
    // No selected type counts as not a text type: only the switch every type has shows.
    const int type = frmMother.SpecializedInputType ? frmMother.SpecializedInputType() : -1;
    const bool text = IsSearchAndReplaceTextType(type);
    // Index 0, case sensitivity, is left out of the loop and shown on every type; the six others
    // show only for text types.
    for (std::size_t i = 1; i < boxes.size(); ++i) boxes[i]->setVisible(text);
    // The path row shows only when the report box is both visible and ticked.
    frameSelectReportFileName->setVisible(text && cbGenerateReportWhenDone->isChecked());
    cbCaseSensitive->setVisible(true);
    loading_ = false;
    // bDirty is cleared last, so a freshly loaded dialog always starts unchanged.
    bDirty = false;
}

void frmFenmoorAdvancedOptions::keyPressEvent(QKeyEvent* event) {
    // Esc is Cancel; the close box alone leaves bDirty as it was.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The click runs Cancel's handler, so bDirty is cleared exactly as by the button.
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFenmoorAdvancedOptions::cmdApply_Click() {
    MainSettings& s = frmMother.settings;
    const auto boxes = Boxes();
    // All seven switches are written back, hidden ones included; those keep the values Load gave
    // them.
    for (std::size_t i = 0; i < boxes.size(); ++i) s.*kSwitches[i] = boxes[i]->isChecked();
    // Apply does not set bDirty, so applying with nothing changed still reports no change.
    s.sFenmReportFileName = S(txtFenmoorReportPath->text());
    accept();
}

void frmFenmoorAdvancedOptions::PickReportFile() {
    // Filter indexes count from 1; here the first entry, the tab-delimited one, is preselected.
    int filterIndex = 1;
    // The report is written by the run: a name that does not exist yet is what the user wants.
    const std::string chosen =
        PickFile(this, frmMother.host.Translate("Report File Path"),
                 "Tab Delimited (*.TSV)|*.TSV|Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*", filterIndex);
    // An empty result means the picker was cancelled, and the box keeps its text.
    if (!chosen.empty()) txtFenmoorReportPath->setText(Q(chosen));
}

bool ShowSearchAndReplaceOptions(OptionsMother& frmMother, QWidget* owner) {
    frmFenmoorAdvancedOptions dialog(frmMother, owner);
    // exec blocks until Apply, Cancel, Esc or the close box ends the dialog, and its result code
    // is not used.
    dialog.exec();
    return dialog.bDirty;
}

}  // namespace ui
