/*
 * Tests frmQDLPDFOptions against a fresh fixture in each slot. Tests store passwords and
 * permission words in f->settings, open the dialog, change controls, press OK, Return or Esc, and
 * check the settings and the message boxes recorded in f->host.shown. A stored permissions
 * password such as "owner" ticks its box, which enables the permission controls and lets OK pass.
 */
#include "ui/pdf_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "testsupport/options_mother.h"

class PdfOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;

    std::unique_ptr<ui::frmQDLPDFOptions> Open() {
        auto dialog = std::make_unique<ui::frmQDLPDFOptions>(f->mother);
        // Shown so that the isVisible check after a refused OK means the dialog really stayed
        // open.
        dialog->show();
        return dialog;
    }

private slots:
    void init() { f = std::make_unique<testsupport::OptionsMotherFixture>(); }

    void nothingStoredShowsEverythingOff() {
        // With both passwords empty, both ticks load off and all six dependent controls load
        // disabled.
        auto d = Open();
        QVERIFY(!d->chkUserPassword->isChecked());
        QVERIFY(!d->chkMasterPassword->isChecked());
        for (QWidget* w : std::initializer_list<QWidget*>{d->txtUserPassword, d->txtMasterPassword, d->cboPrinting,
                                                          d->cboChangesAllowed, d->chkAllowExtractContents,
                                                          d->chkAllowContentAccessibility})
            QVERIFY(!w->isEnabled());
        QCOMPARE(d->cboPrinting->currentText(), QStringLiteral("None"));
        QCOMPARE(d->cboChangesAllowed->currentText(), QStringLiteral("None"));
        QCOMPARE(d->txtUserPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d->txtMasterPassword->echoMode(), QLineEdit::Password);
        // The warnings are looked up at load, so a language file learns them.
        QVERIFY(f->host.shown.empty());
    }

    void everyPermissionCombinationRoundTrips() {
        f->settings.sQDLPDFMasterPassword = "owner";
        // 3 × 5 × 2 × 2 = 60 combinations. Each is applied in one dialog, destroyed at the end of
        // its block, and read back in a fresh one, so Load must give back every choice that
        // PermissionsFromControls stored.
        for (int printing = 0; printing < 3; ++printing)
            for (int changes = 0; changes < 5; ++changes)
                for (int extract = 0; extract < 2; ++extract)
                    for (int access = 0; access < 2; ++access) {
                        {
                            auto d = Open();
                            d->cboPrinting->setCurrentIndex(printing);
                            d->cboChangesAllowed->setCurrentIndex(changes);
                            d->chkAllowExtractContents->setChecked(extract == 1);
                            d->chkAllowContentAccessibility->setChecked(access == 1);
                            d->cmdOK->click();
                            QCOMPARE(d->result(), int(QDialog::Accepted));
                        }
                        auto d = Open();
                        const QString row =
                            QStringLiteral("%1 %2 %3 %4").arg(printing).arg(changes).arg(extract).arg(access);
                        QVERIFY2(d->cboPrinting->currentIndex() == printing, qPrintable(row));
                        QVERIFY2(d->cboChangesAllowed->currentIndex() == changes, qPrintable(row));
                        QVERIFY2(d->chkAllowExtractContents->isChecked() == (extract == 1), qPrintable(row));
                        QVERIFY2(d->chkAllowContentAccessibility->isChecked() == (access == 1), qPrintable(row));
                    }
    }

    void theBitsOfTheListEntries() {
        f->settings.sQDLPDFMasterPassword = "owner";
        struct Case {
            int printing, changes;
            bool extract;
            std::int32_t expected;
        };
        // Each case pins the exact word OK writes for a printing entry, a changes entry and the
        // extract tick, with the accessibility box left as loaded.
        for (const Case& c :
             {Case{0, 3, true, 17}, Case{2, 4, false, 105}, Case{1, 1, false, 136}, Case{0, 2, false, 2}}) {
            auto d = Open();
            d->cboPrinting->setCurrentIndex(c.printing);
            d->cboChangesAllowed->setCurrentIndex(c.changes);
            d->chkAllowExtractContents->setChecked(c.extract);
            d->cmdOK->click();
            QCOMPARE(f->settings.lDocAccessPermissions, c.expected);
        }
        f->settings.lDocAccessPermissions = 64 + 128;
        auto d = Open();
        QCOMPARE(d->cboPrinting->currentText(), QStringLiteral("High Resolution"));
    }

    void theThreeWarningsKeepTheDialogOpen() {
        // Each OK fails on the next check in turn: the ticked permissions field is empty, then the
        // ticked open field is empty, then both hold "Same". Every box is an Ok-only exclamation
        // whose text never contains the typed password, and nothing is stored.
        auto d = Open();
        d->chkMasterPassword->click();
        d->chkUserPassword->click();
        d->cmdOK->click();
        d->txtMasterPassword->setText(QStringLiteral("Same"));
        d->cmdOK->click();
        d->txtUserPassword->setText(QStringLiteral("Same"));
        d->cmdOK->click();
        QVERIFY(d->isVisible());
        QCOMPARE(f->host.Texts(),
                 (std::vector<std::string>{ui::kPdfWarningNoPermissionsPassword, ui::kPdfWarningNoOpenPassword,
                                           ui::kPdfWarningSamePasswords}));
        QCOMPARE(std::string(ui::kPdfWarningSamePasswords),
                 std::string("The Document Open and Permissions passwords cannot be the same. Please enter a different "
                             "password in either the Document Open Password field or the Permission Password field."));
        for (const testsupport::ShownBox& box : f->host.shown) {
            QVERIFY(box.icon == foundation::BoxIcon::Exclamation);
            QVERIFY(box.buttons == foundation::BoxButtons::Ok);
            QVERIFY(box.text.find("Same") == std::string::npos);
        }
        QCOMPARE(d->txtUserPassword->text(), QStringLiteral("Same"));
        QCOMPARE(f->settings.sQDLPDFUserPassword, std::string());

        // Letter case makes them differ.
        d->txtUserPassword->setText(QStringLiteral("same"));
        // Return presses the default OK.
        QTest::keyClick(d.get(), Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f->settings.sQDLPDFUserPassword, std::string("same"));
        QCOMPARE(f->settings.sQDLPDFMasterPassword, std::string("Same"));
    }

    void untickingEmptiesThePasswordButKeepsThePermissions() {
        // Unticking empties and disables, so OK stores both passwords empty. The word 64 + 16 is
        // written back unchanged as 80, because the lists and check boxes keep their loaded state.
        f->settings.sQDLPDFUserPassword = "open";
        f->settings.sQDLPDFMasterPassword = "owner";
        f->settings.lDocAccessPermissions = 64 + 16;
        auto d = Open();
        QVERIFY(d->chkUserPassword->isChecked());
        QVERIFY(d->cboPrinting->isEnabled());
        d->chkMasterPassword->click();
        QCOMPARE(d->txtMasterPassword->text(), QString());
        QVERIFY(!d->cboPrinting->isEnabled());
        d->chkUserPassword->click();
        QCOMPARE(d->txtUserPassword->text(), QString());
        d->cmdOK->click();
        QCOMPARE(f->settings.sQDLPDFUserPassword, std::string());
        QCOMPARE(f->settings.sQDLPDFMasterPassword, std::string());
        QCOMPARE(f->settings.lDocAccessPermissions, 80);
    }

    void escapeWritesNothing() {
        auto d = Open();
        d->chkUserPassword->click();
        d->txtUserPassword->setText(QStringLiteral("x"));
        // Esc rejects, so the ticked box and the typed password are never stored.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(f->settings.sQDLPDFUserPassword, std::string());
    }
};

QTEST_MAIN(PdfOptionsDialogTest)
#include "pdf_options_dialog_test.moc"
