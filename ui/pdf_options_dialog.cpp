/*
 * Builds the PDF password dialog, fills it from frmMother's settings and writes it back on OK. The
 * constructor makes the controls, lays out the open-password row, the Permissions frame and the
 * buttons, connects the handlers and calls Load. Load translates the form and lists, then sets
 * each control from the stored passwords and from lDocAccessPermissions through the index helpers
 * of ui/dialog_rules.h. cmdOK_Click checks the passwords, turns the controls back into one
 * permission word with PermissionsFromControls, and accepts.
 */
#include "ui/pdf_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog_rules.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// The label's mnemonic, such as the P of "&Permissions Password:", moves focus to buddy.
QLabel* Buddy(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

frmQDLPDFOptions::frmQDLPDFOptions(OptionsMother& mother, QWidget* owner) : QDialog(owner), frmMother(mother) {
    setObjectName(QStringLiteral("frmQDLPDFOptions"));
    SetUpOptionDialog(*this, QStringLiteral("PDF Export Password Security Settings"));

    chkUserPassword =
        Named(new QCheckBox(QStringLiteral("&Require a password to open the document")), "chkUserPassword");
    txtUserPassword = Named(new QLineEdit, "txtUserPassword");
    txtUserPassword->setEchoMode(QLineEdit::Password);

    auto* frame1 = Named(new QGroupBox(QStringLiteral("Permissions")), "Frame1");
    chkMasterPassword =
        Named(new QCheckBox(QStringLiteral(
                  "&Use a password to restrict printing and editing of the document and its security settings")),
              "chkMasterPassword");
    txtMasterPassword = Named(new QLineEdit, "txtMasterPassword");
    txtMasterPassword->setEchoMode(QLineEdit::Password);
    cboPrinting = Named(new QComboBox, "cboPrinting");
    cboChangesAllowed = Named(new QComboBox, "cboChangesAllowed");
    chkAllowExtractContents = Named(new QCheckBox(QStringLiteral("&Enable copying of text, images, and other content")),
                                    "chkAllowExtractContents");
    chkAllowContentAccessibility =
        Named(new QCheckBox(QStringLiteral("Enable text access for screen reader devices for the &visually impaired")),
              "chkAllowContentAccessibility");
    auto* permissions = new QGridLayout(frame1);
    permissions->addWidget(chkMasterPassword, 0, 0, 1, 2);
    permissions->addWidget(Buddy("&Permissions Password:", txtMasterPassword), 1, 0);
    permissions->addWidget(txtMasterPassword, 1, 1);
    permissions->addWidget(Buddy("Pri&nting Allowed:", cboPrinting), 2, 0);
    permissions->addWidget(cboPrinting, 2, 1);
    permissions->addWidget(Buddy("Changes &Allowed:", cboChangesAllowed), 3, 0);
    permissions->addWidget(cboChangesAllowed, 3, 1);
    permissions->addWidget(chkAllowExtractContents, 4, 0, 1, 2);
    permissions->addWidget(chkAllowContentAccessibility, 5, 0, 1, 2);

    cmdOK = Named(new QPushButton(QStringLiteral("Ok")), "cmdOK");
    cmdCancel = Named(new QPushButton(QStringLiteral("Cancel")), "cmdCancel");
    // No button becomes default on focus, and OK is the default, so Return presses OK even while
    // Cancel has focus.
    for (QPushButton* b : {cmdOK, cmdCancel}) b->setAutoDefault(false);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* open = new QHBoxLayout;
    open->addWidget(Buddy("&Document Open Password:", txtUserPassword));
    open->addWidget(txtUserPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkUserPassword);
    layout->addLayout(open);
    layout->addWidget(frame1);
    layout->addLayout(buttons);

    // clicked fires only for a user's click, not for Load's setChecked, so loading never clears a
    // stored password. Unticking empties the field, which OK then stores as an empty password.
    connect(chkUserPassword, &QCheckBox::clicked, this, [this](bool checked) {
        txtUserPassword->clear();
        txtUserPassword->setEnabled(checked);
    });
    // Unticking also disables the permission controls but keeps their values, and OK still writes
    // them.
    connect(chkMasterPassword, &QCheckBox::clicked, this, [this](bool checked) {
        txtMasterPassword->clear();
        EnablePermissions(checked);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The frame's caption is larger than the controls inside it.
    QFont bigger = frame1->font();
    bigger.setPointSizeF(11.25);
    SetFrameCaptionFont(*frame1, bigger);
    // Load runs before FixDialogSize, so the size is taken with the translated texts and filled
    // lists in place.
    Load();
    FixDialogSize(*this);
}

void frmQDLPDFOptions::Load() {
    TranslateForm(this);
    foundation::Host& host = frmMother.host;
    // Looked up now so that a language file that lacks them learns them.
    for (const char* warning : {kPdfWarningNoPermissionsPassword, kPdfWarningNoOpenPassword, kPdfWarningSamePasswords})
        host.Translate(warning);
    const foundation::MainSettings& s = frmMother.settings;
    // A non-empty stored password is what ticks its box; an empty one loads unticked, with its
    // field disabled.
    chkUserPassword->setChecked(!s.sQDLPDFUserPassword.empty());
    txtUserPassword->setText(Q(s.sQDLPDFUserPassword));
    txtUserPassword->setEnabled(chkUserPassword->isChecked());
    chkMasterPassword->setChecked(!s.sQDLPDFMasterPassword.empty());
    txtMasterPassword->setText(Q(s.sQDLPDFMasterPassword));
    // Cleared before filling, so each Load gives exactly the listed entries, each translated
    // through host.
    cboPrinting->clear();
    for (const char* entry : {"None", "Low Resolution", "High Resolution"})
        cboPrinting->addItem(Q(host.Translate(entry)));
    // Both lists take their positions from the one permission word, and the two check boxes below
    // read single bits of the same word.
    cboPrinting->setCurrentIndex(PrintingIndexFromPermissions(s.lDocAccessPermissions));
    cboChangesAllowed->clear();
    for (const char* entry : {"None", "Inserting, deleting and rotating pages", "Filling in form fields and signing",
                              "Commenting, filling in form fields and signing", "Any except extracting pages"})
        cboChangesAllowed->addItem(Q(host.Translate(entry)));
    cboChangesAllowed->setCurrentIndex(ChangesIndexFromPermissions(s.lDocAccessPermissions));
    chkAllowContentAccessibility->setChecked((s.lDocAccessPermissions & kPermissionAccessibility) != 0);
    chkAllowExtractContents->setChecked((s.lDocAccessPermissions & kPermissionExtractContents) != 0);
    // The permission controls follow the permissions tick, so without a stored permissions
    // password they load disabled.
    EnablePermissions(chkMasterPassword->isChecked());
}

void frmQDLPDFOptions::EnablePermissions(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{txtMasterPassword, cboPrinting, cboChangesAllowed,
                                                      chkAllowExtractContents, chkAllowContentAccessibility})
        w->setEnabled(enabled);
}

// The checks run in this order, and the first failure shows its warning and returns without
// accept, so the dialog stays open with its fields as typed and nothing written. The equality test
// is exact and case-sensitive. An unticked box stores an empty password, and the permission word
// is written whatever the ticks.
void frmQDLPDFOptions::cmdOK_Click() {
    foundation::Host& host = frmMother.host;
    auto warn = [&host](const char* text) {
        host.ShowMessageBox(host.Translate(text), "", foundation::BoxButtons::Ok, foundation::BoxIcon::Exclamation);
    };
    const bool user = chkUserPassword->isChecked();
    const bool master = chkMasterPassword->isChecked();
    if (master && txtMasterPassword->text().isEmpty()) return warn(kPdfWarningNoPermissionsPassword);
    if (user && txtUserPassword->text().isEmpty()) return warn(kPdfWarningNoOpenPassword);
    if (user && master && txtUserPassword->text() == txtMasterPassword->text()) return warn(kPdfWarningSamePasswords);
    foundation::MainSettings& s = frmMother.settings;
    s.sQDLPDFUserPassword = user ? S(txtUserPassword->text()) : std::string();
    s.sQDLPDFMasterPassword = master ? S(txtMasterPassword->text()) : std::string();
    s.lDocAccessPermissions =
        PermissionsFromControls(cboPrinting->currentIndex(), cboChangesAllowed->currentIndex(),
                                chkAllowExtractContents->isChecked(), chkAllowContentAccessibility->isChecked());
    accept();
}

}  // namespace ui
