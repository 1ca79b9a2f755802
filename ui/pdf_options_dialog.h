#pragma once
// frmQDLPDFOptions, "PDF Export Password Security Settings": the open password, the permissions
// password and the permission bits (ui/dialog_rules.h) of frmMother's settings. OK refuses an
// empty password whose box is ticked and two equal passwords, each with its warning, and
// otherwise writes all three; Cancel, Esc and the close box write nothing. Both passwords are
// masked; a password box is empty while its tick is off.
#include <QDialog>

#include <string>

#include "ui/options_mother.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

// The three warnings OK may give, in the order it tests them.
inline constexpr const char* kPdfWarningNoPermissionsPassword =
    "The 'Use a password to restrict printing and editing of the document and its security settings option' is "
    "selected, but the Permissions Password field is empty. Please enter a password or deselect the security option.";
inline constexpr const char* kPdfWarningNoOpenPassword =
    "The 'Require a password to open the document' option is selected, but the Document Open Password field is "
    "empty. Please enter a password or deselect the security option.";
inline constexpr const char* kPdfWarningSamePasswords =
    "The Document Open and Permissions passwords cannot be the same. Please enter a different password in either "
    "the Document Open Password field or the Permission Password field.";

class frmQDLPDFOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmQDLPDFOptions(OptionsMother& frmMother, QWidget* owner = nullptr);

    OptionsMother& frmMother;

    QCheckBox* chkUserPassword;
    QLineEdit* txtUserPassword;
    QCheckBox* chkMasterPassword;
    QLineEdit* txtMasterPassword;
    QComboBox* cboPrinting;
    QComboBox* cboChangesAllowed;
    QCheckBox* chkAllowExtractContents;
    QCheckBox* chkAllowContentAccessibility;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void Load();
    void EnablePermissions(bool enabled);
    void cmdOK_Click();
};

}  // namespace ui
