/*
 * Shows the program options dialog with three tabs, filled from the OptionsMother's settings and
 * written back on Apply. The constructor builds the pages, connects the controls and calls Load
 * last. While loading_ is set, the click handlers return at once; FlagHolder raises that flag for
 * a scope and then restores it. The move and delete boxes exclude each other, and the Word box
 * stays ticked only when the host's checks pass. cmdApply_Click validates the move folder, stores
 * every control into MainSettings and marks the current action item dirty when the conversion
 * method changes, then accepts the dialog.
 */
#include "ui/options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/folders.h"
#include "foundation/help_file.h"
#include "platform/text/trim.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/pickers.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

using foundation::BoxAnswer;
using foundation::BoxButtons;
using foundation::BoxIcon;

// Every password field masks its text. The parent is passed so the box belongs to the passwords
// page before it is laid out.
QLineEdit* PasswordBox(const char* name, QWidget* parent) {
    auto* box = Named(new QLineEdit(parent), name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

// Sets a flag for the life of the object and restores its earlier value.
class FlagHolder {
public:
    // Records the flag's earlier value before setting it, so nested holders unwind correctly. An
    // outer holder sets true; an inner one records true and puts back true; only the outer one
    // returns the flag to false.
    explicit FlagHolder(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagHolder() { flag_ = before_; }
    FlagHolder(const FlagHolder&) = delete;
    FlagHolder& operator=(const FlagHolder&) = delete;

private:
    bool& flag_;
    bool before_;
};

}  // namespace

frmOptions::frmOptions(OptionsMother& mother, QWidget* owner) : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmOptions"));
    SetUpOptionDialog(*this, QStringLiteral("'Loomfold' Program Options"));

    TabStrip1 = Named(new QTabWidget(this), "TabStrip1");

    auto* general = BuildGeneralPage();
    QGroupBox* optimization = nullptr;
    // The Word page's builder hands back its optimization frame, so the frame's caption font can
    // be changed once the layout is in place.
    auto* word = BuildWordPage(optimization);
    auto* passwords = BuildPasswordsPage();

    TabStrip1->addTab(general, QStringLiteral("General"));
    TabStrip1->addTab(word, QStringLiteral("MS Word"));
    TabStrip1->addTab(passwords, QStringLiteral("MS Word Passwords"));

    cmdHelp = Named(new QPushButton(QStringLiteral("&Help")), "cmdHelp");
    cmdHelp->setToolTip(QStringLiteral("Press for help"));
    cmdApply = Named(new QPushButton(QStringLiteral("&Apply")), "cmdApply");
    cmdCancel = Named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");
    // Auto-default is turned off for all three buttons and only Apply is made the default, so
    // Enter presses Apply.
    for (QPushButton* b : {cmdHelp, cmdApply, cmdCancel}) b->setAutoDefault(false);
    cmdApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabStrip1);
    layout->addLayout(buttons);
    // The frame's caption is larger than the options inside it.
    QFont bigger = optimization->font();
    bigger.setPointSizeF(11.25);
    SetFrameCaptionFont(*optimization, bigger);

    ConnectControls();

    // Load runs after the connections are made, so the handlers exist while values are filled in.
    Load();
    // At least its design width (9195 twips), as tall as its fullest page.
    FixDialogSize(*this, 613);
}

QWidget* frmOptions::BuildGeneralPage() {
    auto* general = Named(new QWidget, "frameCO_0");
    cbSkipProcessedFiles =
        Named(new QCheckBox(
                  QStringLiteral("Skip INPUT files already processed (i.e. Do not overwrite existing Output files)")),
              "cbSkipProcessedFiles");
    auto* moveFrame = Named(new QGroupBox, "frameMove");
    cbMoveAfterProcessing =
        Named(new QCheckBox(QStringLiteral("Move INPUT files to specified folder after processing")),
              "cbMoveAfterProcessing");
    txtMoveToFolder = Named(new QLineEdit, "txtMoveToFolder");
    txtMoveToFolder->setProperty(kTagProperty, kTranslateFalse);
    cmdSelectMoveFolder = Named(new QPushButton(QStringLiteral("Folder..")), "cmdSelectMoveFolder");
    cmdSelectMoveFolder->setAutoDefault(false);
    auto* moveLayout = new QGridLayout(moveFrame);
    moveLayout->addWidget(cbMoveAfterProcessing, 0, 0, 1, 2);
    moveLayout->addWidget(txtMoveToFolder, 1, 0);
    moveLayout->addWidget(cmdSelectMoveFolder, 1, 1);
    auto* deleteFrame = Named(new QGroupBox, "frameDelete");
    cbDeleteAfterProcessing =
        Named(new QCheckBox(QStringLiteral("Delete INPUT files after processing")), "cbDeleteAfterProcessing");
    auto* deleteWarning = Named(
        new QLabel(QStringLiteral("Please be VERY careful when enabling this option. Back up critical data first.  "
                                  "No deletion will occur if the Input and Output are exactly the same file.")),
        "lblDeleteWarning");
    deleteWarning->setWordWrap(true);
    deleteWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* deleteLayout = new QVBoxLayout(deleteFrame);
    deleteLayout->addWidget(cbDeleteAfterProcessing);
    deleteLayout->addWidget(deleteWarning);
    cbUseOriginalTimeStamps =
        Named(new QCheckBox(QStringLiteral("Keep original (INPUT) file timestamp (Last Modified, Created, Accessed)")),
              "cbUseOriginalTimeStamps");
    cbUseMSWordToRender = Named(new QCheckBox(QStringLiteral("Use MS Word")), "cbUseMSWordToRender");
    auto* generalLayout = new QVBoxLayout(general);
    // The widgets are added top to bottom in this order, and the stretch below keeps them packed
    // at the top of the page.
    for (QWidget* w : std::initializer_list<QWidget*>{cbSkipProcessedFiles, moveFrame, deleteFrame,
                                                      cbUseOriginalTimeStamps, cbUseMSWordToRender})
        generalLayout->addWidget(w);
    generalLayout->addStretch();
    return general;
}

// optimization is an out parameter, because the constructor needs this frame afterwards to enlarge
// its caption.
QWidget* frmOptions::BuildWordPage(QGroupBox*& optimization) {
    auto* word = Named(new QWidget, "frameCO_1");
    optimization = Named(new QGroupBox(QStringLiteral("Optimization")), "frameOptimization");
    rbOptimizeForSpeed = Named(new QRadioButton(QStringLiteral("Optimize for SPEED")), "rbOptimizeForSpeed");
    rbOptimizeForMemory = Named(new QRadioButton(QStringLiteral("Optimize for MEMORY usage")), "rbOptimizeForMemory");
    auto* optimizationLayout = new QVBoxLayout(optimization);
    optimizationLayout->addWidget(rbOptimizeForSpeed);
    optimizationLayout->addWidget(rbOptimizeForMemory);
    auto* wordLayout = new QVBoxLayout(word);
    wordLayout->addWidget(optimization);
    wordLayout->addStretch();
    return word;
}

QWidget* frmOptions::BuildPasswordsPage() {
    auto* passwords = Named(new QWidget, "frameCO_2");
    auto* note = new QLabel(
        QStringLiteral("MS Word files sometimes require a password.  Leave empty if no password is required."));
    note->setWordWrap(true);
    txtInputFile_Password = PasswordBox("txtInputFile_Password", passwords);
    txtInputFile_Password_TW = PasswordBox("txtInputFile_Password_TW", passwords);
    txtTemplateFile_Password = PasswordBox("txtTemplateFile_Password", passwords);
    txtTemplateFile_Password_TW = PasswordBox("txtTemplateFile_Password_TW", passwords);
    // Builds one group holding two labelled boxes, the first for opening and the second for
    // writing. The labels take no parent because adding them to the frame's layout reparents them
    // to the frame.
    auto passwordFrame = [](const char* caption, const char* name, const char* first, QLineEdit* firstBox,
                            const char* second, QLineEdit* secondBox) {
        auto* frame = Named(new QGroupBox(QString::fromLatin1(caption)), name);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(new QLabel(QString::fromLatin1(first)));
        layout->addWidget(firstBox);
        layout->addWidget(new QLabel(QString::fromLatin1(second)));
        layout->addWidget(secondBox);
        return frame;
    };
    auto* passwordsLayout = new QVBoxLayout(passwords);
    passwordsLayout->addWidget(note);
    passwordsLayout->addWidget(passwordFrame("Document Password", "frameDocumentPassword",
                                             "Password To OPEN Input File", txtInputFile_Password,
                                             "Password To WRITE Document", txtInputFile_Password_TW));
    passwordsLayout->addWidget(passwordFrame("Template Password", "frameTemplatePassword",
                                             "Password To OPEN Input Template", txtTemplateFile_Password,
                                             "Password To WRITE to Template", txtTemplateFile_Password_TW));
    passwordsLayout->addStretch();
    return passwords;
}

void frmOptions::ConnectControls() {
    connect(cbMoveAfterProcessing, &QCheckBox::clicked, this, [this] { cbMoveAfterProcessing_Click(); });
    connect(cbDeleteAfterProcessing, &QCheckBox::clicked, this, [this] { cbDeleteAfterProcessing_Click(); });
    connect(cbUseMSWordToRender, &QCheckBox::clicked, this, [this] { cbUseMSWordToRender_Click(); });
    connect(cmdSelectMoveFolder, &QPushButton::clicked, this, [this] { cmdSelectMoveFolder_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    CycleTabsWithCtrlTab(*this, *TabStrip1);
}

// Fills every control from the settings, with loading_ held for the whole body so any click
// handler entered meanwhile returns at once. The first tab is selected each time this runs.
void frmOptions::Load() {
    TranslateForm(this);
    TabStrip1->setCurrentIndex(0);
    const foundation::MainSettings& s = frmMother.settings;
    FlagHolder hold(loading_);
    cbSkipProcessedFiles->setChecked(s.bSkipProcessedFiles);
    cbUseOriginalTimeStamps->setChecked(s.bRetainInputFileTimeStamp);
    cbDeleteAfterProcessing->setChecked(s.bDeleteOriginalFileAfterProcessing);
    // The Word box shows ticked only when the conversion method is 1 and the Word flag is set.
    // Method 2 with the flag set shows it unticked.
    cbUseMSWordToRender->setChecked(s.lConversionMethod == 1 && s.bUserMSWordToConvert);
    txtInputFile_Password->setText(Q(s.sInputFile_Password));
    txtInputFile_Password_TW->setText(Q(s.sInputFile_Password_TW));
    txtTemplateFile_Password->setText(Q(s.sInputFileTemplate_Password));
    txtTemplateFile_Password_TW->setText(Q(s.sInputFileTemplate_Password_TW));
    (s.bOptimizeForSpeed ? rbOptimizeForSpeed : rbOptimizeForMemory)->setChecked(true);
    cbMoveAfterProcessing->setChecked(s.bMoveOriginalFileAfterProcessing);
    txtMoveToFolder->setText(Q(s.sMoveFileToFolder));
    // Only a click on the move box opens the folder box, even when the option was loaded as on.
    txtMoveToFolder->setEnabled(false);
    cmdSelectMoveFolder->setEnabled(false);
}

// Enables the folder box and button to match the tick. Ticking also clears the delete box, so the
// two after-processing actions are never both ticked.
void frmOptions::cbMoveAfterProcessing_Click() {
    if (loading_) return;
    const bool on = cbMoveAfterProcessing->isChecked();
    txtMoveToFolder->setEnabled(on);
    cmdSelectMoveFolder->setEnabled(on);
    if (on) {
        // loading_ is held while the delete box is cleared, so that box's handler returns at once
        // if it is reached.
        FlagHolder hold(loading_);
        cbDeleteAfterProcessing->setChecked(false);
    }
}

void frmOptions::cbDeleteAfterProcessing_Click() {
    // Unticking the delete box changes nothing else; only ticking it clears the move box and
    // disables the folder controls.
    if (loading_ || !cbDeleteAfterProcessing->isChecked()) return;
    FlagHolder hold(loading_);
    cbMoveAfterProcessing->setChecked(false);
    txtMoveToFolder->setEnabled(false);
    cmdSelectMoveFolder->setEnabled(false);
}

// Only a tick is vetted here. When the host reports version 2007 or later, TestSaveAsPDF decides,
// and a result of 0 keeps the box ticked. Every other outcome unticks the box.
void frmOptions::cbUseMSWordToRender_Click() {
    if (loading_ || !cbUseMSWordToRender->isChecked()) return;
    foundation::Host& host = frmMother.host;
    if (frmMother.bWordVersionAtLeast2007 && frmMother.bWordVersionAtLeast2007()) {
        // With no TestSaveAsPDF set, the result is -10, which is not 0, so the box is unticked and
        // the add-in offer follows.
        const std::int32_t result = frmMother.TestSaveAsPDF ? frmMother.TestSaveAsPDF() : -10;
        if (result == 0) return;
        cbUseMSWordToRender->setChecked(false);
        const BoxAnswer answer = host.ShowMessageBox(
            host.Translate(
                "You must download and install the 'Microsoft Office Add-in: Microsoft Save as PDF'. Do it now?"),
            host.Translate("Error"), BoxButtons::YesNo, BoxIcon::Information);
        // The add-in address is opened only on Yes, followed by a restart notice. The box stays
        // unticked either way.
        if (answer != BoxAnswer::Yes) return;
        foundation::OpenWebAddress(kSaveAsPdfAddInAddress);
        host.ShowMessageBox(host.Translate("Pelase restart this program after installing the Add-in."), "",
                            BoxButtons::Ok, BoxIcon::None);
        return;
    }
    // When the version check is missing or fails, the box is unticked and the requirement is
    // explained.
    cbUseMSWordToRender->setChecked(false);
    host.ShowMessageBox(host.Translate("You must have Word 2007 or greater to enable this option. Also, you must have "
                                       "the 'Microsoft Office Add-in: Microsoft Save as PDF'"),
                        "", BoxButtons::Ok, BoxIcon::None);
}

void frmOptions::cmdSelectMoveFolder_Click() {
    const std::string chosen = PickFolder(this, S(txtMoveToFolder->text()));
    // An empty result leaves the current text unchanged.
    if (!chosen.empty()) txtMoveToFolder->setText(Q(chosen));
}

void frmOptions::cmdApply_Click() {
    foundation::MainSettings& s = frmMother.settings;
    // A folder made only of blanks counts as none, so the text is cleared and the move box
    // unticked. The handler is called directly because setChecked emits no clicked signal; the
    // call also disables the folder controls.
    if (platform::text::TrimSpaces(S(txtMoveToFolder->text())).empty()) {
        txtMoveToFolder->clear();
        cbMoveAfterProcessing->setChecked(false);
        cbMoveAfterProcessing_Click();
    }
    // The folder written is the trimmed text, so that is the one that must exist (Windows ignores
    // the blanks round a path; Linux would take them as part of the name).
    const std::string folder = S(txtMoveToFolder->text());
    const std::string trimmedFolder(platform::text::TrimSpaces(folder));
    // The check runs only when moving is on. With the move box unticked, any folder text is stored
    // without the check.
    if (cbMoveAfterProcessing->isChecked() && !foundation::FolderExists(trimmedFolder)) {
        foundation::Host& host = frmMother.host;
        // The message shows the untrimmed text. The dialog stays open with that text selected so
        // it can be corrected.
        host.ShowMessageBox(folder + "\r\r" + host.Translate("does not exist."), "", BoxButtons::Ok, BoxIcon::None);
        txtMoveToFolder->selectAll();
        txtMoveToFolder->setFocus();
        return;
    }
    s.bSkipProcessedFiles = cbSkipProcessedFiles->isChecked();
    s.bRetainInputFileTimeStamp = cbUseOriginalTimeStamps->isChecked();
    s.bMoveOriginalFileAfterProcessing = cbMoveAfterProcessing->isChecked();
    s.sMoveFileToFolder = trimmedFolder;
    s.bDeleteOriginalFileAfterProcessing = cbDeleteAfterProcessing->isChecked();
    // Reset first, so the flag ends true only through the ticked branch.
    s.bUserMSWordToConvert = false;
    if (cbUseMSWordToRender->isChecked()) {
        // The item is marked dirty only when the method actually changes, for example from 2 to 1
        // on ticking. Keeping 1 marks nothing, and nothing here clears the mark.
        if (s.lConversionMethod != 1) frmMother.bCurrentActionItemDirty = true;
        s.lConversionMethod = 1;
        s.bUserMSWordToConvert = true;
    } else {
        if (s.lConversionMethod != 2) frmMother.bCurrentActionItemDirty = true;
        s.lConversionMethod = 2;
    }
    s.sInputFile_Password = S(txtInputFile_Password->text());
    s.sInputFile_Password_TW = S(txtInputFile_Password_TW->text());
    s.sInputFileTemplate_Password = S(txtTemplateFile_Password->text());
    s.sInputFileTemplate_Password_TW = S(txtTemplateFile_Password_TW->text());
    s.bOptimizeForSpeed = rbOptimizeForSpeed->isChecked();
    // A marked item changes what the job commands may do; leaving them stale until the next click
    // would offer a Begin over an item not yet stored.
    if (frmMother.bCurrentActionItemDirty && frmMother.UpdateMenuToolbar) frmMother.UpdateMenuToolbar();
    accept();
}

void frmOptions::cmdHelp_Click() {
    foundation::ShowHelp(0, foundation::HelpContextProgramOptions, 1, foundation::sProgramOptionsHelpAddress);
}

void ShowProgramOptions(OptionsMother& frmMother, QWidget* owner) {
    // Builds a fresh dialog on each call, so the settings are reloaded every time it opens. exec
    // blocks until Apply, Cancel or the window's close ends it.
    frmOptions dialog(frmMother, owner);
    dialog.exec();
}

}  // namespace ui
