/*
 * Drives frmQDLPageDlg against a fresh OptionsMotherFixture in each test. Each test stores
 * settings in f->settings, opens the dialog, works its fields and buttons, then checks the fields
 * or what Apply wrote back. Lengths are stored in twips: the default page is 12240 twips wide with
 * 1440-twip margins, shown as 8.50 and 1.00 inches. A plain setText must be enough to re-run the
 * Apply check. Paper matching waits for editingFinished, which TypeAndLeave raises.
 */
#include "ui/page_setup_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include "testsupport/options_mother.h"
#include "ui/dialog_rules.h"

namespace {

// Both fields as text, e.g. "8.50 x 11.00", so a comparison checks the two-decimal formatting as
// well as the value.
QString Size(const ui::frmQDLPageDlg& d) { return d.txtPaperWidth->text() + " x " + d.txtPaperHeight->text(); }

// Types text into a size field and leaves it, as the user does.
void TypeAndLeave(QLineEdit* field, const QString& text) {
    field->setText(text);
    // setText does not emit editingFinished, so the signal is raised by hand to run the dialog's
    // on-leave matching.
    emit field->editingFinished();
}

}  // namespace

class PageSetupDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;

    std::unique_ptr<ui::frmQDLPageDlg> Open() {
        auto dialog = std::make_unique<ui::frmQDLPageDlg>(f->mother);
        // Shown so that lblInvalid's isVisible reflects the dialog's own choice; a child of a
        // hidden window never reports visible.
        dialog->show();
        return dialog;
    }

private slots:
    // QtTest calls init before every test slot, so each test starts from the fixture's settings,
    // not from what an earlier test's Apply wrote.
    void init() { f = std::make_unique<testsupport::OptionsMotherFixture>(); }

    void theStoredLetterPageShowsInInches() {
        auto d = Open();
        // 8.50 is 12240 / 1440, and each 1.00 margin is 1440 / 1440.
        QCOMPARE(Size(*d), QStringLiteral("8.50 x 11.00"));
        for (QLineEdit* margin : {d->txtLeftMargin, d->txtTopMargin, d->txtRightMargin, d->txtBottomMargin})
            QCOMPARE(margin->text(), QStringLiteral("1.00"));
        QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("Letter"));
        QVERIFY(d->rbPortrait->isChecked());
        QCOMPARE(d->lblMeasurement[0]->text(), QStringLiteral("inch"));
        QVERIFY(d->btnOK->isEnabled());
        QVERIFY(!d->lblInvalid->isVisible());
        QCOMPARE(d->cboPaperSize->count(), 6);
    }

    void a4RoundTripsThroughTheTwoDecimalDisplay() {
        // 11906 / 1440 = 8.268 shows as 8.27, and 8.27 × 1440 = 11908.8 is stored as 11909; 16837
        // shows as 11.69 and comes back as 16834. The reopened dialog must still match A4 despite
        // those few twips.
        f->settings.lQDLPageWidth = 11906;
        f->settings.lQDLPageHeight = 16837;
        {
            auto d = Open();
            QCOMPARE(Size(*d), QStringLiteral("8.27 x 11.69"));
            QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("A4"));
            d->btnOK->click();
        }
        QCOMPARE(f->settings.lQDLPageWidth, 11909);
        QCOMPARE(f->settings.lQDLPageHeight, 16834);
        {
            auto d = Open();
            QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("A4"));
        }
        // In centimetres.
        f->settings.glnMeasurement = 2;
        // With unit 2 the expected values fit 567 twips to the centimetre: 11906 / 567 ≈ 21.00,
        // which comes back as 11907, and 16837 / 567 ≈ 29.69, which comes back as 16834.
        f->settings.lQDLPageWidth = 11906;
        f->settings.lQDLPageHeight = 16837;
        auto d = Open();
        QCOMPARE(Size(*d), QStringLiteral("21.00 x 29.69"));
        QCOMPARE(d->lblMeasurement[5]->text(), QStringLiteral("cm"));
        d->btnOK->click();
        QCOMPARE(f->settings.lQDLPageWidth, 11907);
        QCOMPARE(f->settings.lQDLPageHeight, 16834);
    }

    void aLandscapePageIsMatchedAndShownLandscape() {
        // The stored width exceeds the height and bQDLPortrait is false, yet the list still finds
        // A4, and Apply keeps the wider-than-tall order.
        f->settings.lQDLPageWidth = 16837;
        f->settings.lQDLPageHeight = 11906;
        f->settings.bQDLPortrait = false;
        auto d = Open();
        QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("A4"));
        QVERIFY(d->rbLandscape->isChecked());
        QCOMPARE(Size(*d), QStringLiteral("11.69 x 8.27"));
        d->btnOK->click();
        QVERIFY(!f->settings.bQDLPortrait);
        QVERIFY(f->settings.lQDLPageWidth > f->settings.lQDLPageHeight);
    }

    void typedSizesAreMatchedWhenTheFieldIsLeft() {
        auto d = Open();
        // Leaving a field runs the match, and a matched size is rewritten in two decimals, so
        // "8.5" becomes "8.50".
        TypeAndLeave(d->txtPaperWidth, QStringLiteral("8.5"));
        TypeAndLeave(d->txtPaperHeight, QStringLiteral("14"));
        QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("Legal"));
        QCOMPARE(Size(*d), QStringLiteral("8.50 x 14.00"));
        // 8.6 matches no entry, so the list falls to User Defined and the typed text stays as
        // typed.
        TypeAndLeave(d->txtPaperWidth, QStringLiteral("8.6"));
        QCOMPARE(d->cboPaperSize->currentText(), QStringLiteral("User Defined"));
        QCOMPARE(Size(*d), QStringLiteral("8.6 x 14.00"));
        // Choosing "User Defined" keeps the typed size; "Legal" in landscape shows it turned.
        d->cboPaperSize->setCurrentIndex(ui::kUserDefinedPaper);
        // The test emits activated after setCurrentIndex, as a user's choice in the list raises
        // both.
        emit d->cboPaperSize->activated(ui::kUserDefinedPaper);
        QCOMPARE(Size(*d), QStringLiteral("8.6 x 14.00"));
        // Landscape swaps the two texts as they stand, unformatted ones included.
        d->rbLandscape->click();
        QCOMPARE(Size(*d), QStringLiteral("14.00 x 8.6"));
        // Index 4 is Legal here; chosen while landscape is on, its size is filled in turned.
        d->cboPaperSize->setCurrentIndex(4);
        emit d->cboPaperSize->activated(4);
        QCOMPARE(Size(*d), QStringLiteral("14.00 x 8.50"));
        d->rbPortrait->click();
        QCOMPARE(Size(*d), QStringLiteral("8.50 x 14.00"));
    }

    // Equal width and height have no wrong orientation, so neither radio button changes them.
    void aSquareIsLeftAloneByEitherOrientation() {
        auto d = Open();
        d->txtPaperWidth->setText(QStringLiteral("7.00"));
        d->txtPaperHeight->setText(QStringLiteral("7.00"));
        d->rbLandscape->click();
        QCOMPARE(Size(*d), QStringLiteral("7.00 x 7.00"));
        d->rbPortrait->click();
        QCOMPARE(Size(*d), QStringLiteral("7.00 x 7.00"));
    }

    void whatCannotBeAPageDisablesApply() {
        struct Case {
            QLineEdit* ui::frmQDLPageDlg::*field;
            const char* text;
        };
        // Each case spoils one field of the stored Letter page: text that is no number, an empty
        // field, a zero or negative size, a negative margin, or margins that leave no page (7.5 +
        // 1.00 fills 8.50 across, 10 + 1.00 fills 11.00 down).
        const Case cases[] = {
            {&ui::frmQDLPageDlg::txtPaperWidth, "abc"},  {&ui::frmQDLPageDlg::txtPaperHeight, ""},
            {&ui::frmQDLPageDlg::txtPaperWidth, "0"},    {&ui::frmQDLPageDlg::txtPaperHeight, "-11"},
            {&ui::frmQDLPageDlg::txtLeftMargin, "-0.5"}, {&ui::frmQDLPageDlg::txtBottomMargin, "x"},
            {&ui::frmQDLPageDlg::txtLeftMargin, "7.5"},  {&ui::frmQDLPageDlg::txtTopMargin, "10"},
        };
        for (const Case& c : cases) {
            auto d = Open();
            ((*d).*c.field)->setText(QString::fromLatin1(c.text));
            QVERIFY2(!d->btnOK->isEnabled(), c.text);
            QVERIFY2(d->lblInvalid->isVisible(), c.text);
            QCOMPARE(d->lblInvalid->text(), QStringLiteral("A setting is invalid.  Please correct before applying."));
            // Return while Apply is disabled must write nothing.
            QTest::keyClick(d.get(), Qt::Key_Return);
            QCOMPARE(f->settings.lQDLPageWidth, 12240);
            QCOMPARE(f->settings.lQDLPageMarginL, 1440);
            // Put right again, Apply comes back.
            ((*d).*c.field)->setText(QStringLiteral("1.00"));
            // A size of 1.00 would leave no room between the two 1.00 margins, so the size fields
            // get 9 instead.
            if (c.field == &ui::frmQDLPageDlg::txtPaperWidth || c.field == &ui::frmQDLPageDlg::txtPaperHeight)
                ((*d).*c.field)->setText(QStringLiteral("9"));
            QVERIFY2(d->btnOK->isEnabled(), c.text);
            QVERIFY(!d->lblInvalid->isVisible());
        }
    }

    void styleSheetOptionsAndCancel() {
        auto d = Open();
        QVERIFY(!d->txtStylesheetFile->isEnabled());
        d->optStylesheetOptions[3]->click();
        QVERIFY(d->txtStylesheetFile->isEnabled());
        d->txtStylesheetFile->setText(QStringLiteral("/s/site.css"));
        // Option 1 disables the file field and its label, but Apply still writes the name typed
        // while option 3 was on.
        d->optStylesheetOptions[1]->click();
        QVERIFY(!d->txtStylesheetFile->isEnabled());
        QVERIFY(!d->lblStylesheetFile->isEnabled());
        d->btnOK->click();
        QCOMPARE(f->settings.lQDLStyleSheetOption, 1);
        QCOMPARE(f->settings.sQDLStyleSheetFile, std::string("/s/site.css"));

        auto e = Open();
        QVERIFY(e->optStylesheetOptions[1]->isChecked());
        e->txtLeftMargin->setText(QStringLiteral("2"));
        e->optStylesheetOptions[2]->click();
        // Esc discards both the margin edit and the option change.
        QTest::keyClick(e.get(), Qt::Key_Escape);
        QCOMPARE(f->settings.lQDLPageMarginL, 1440);
        QCOMPARE(f->settings.lQDLStyleSheetOption, 1);
    }

    void onlyTheWindowFaceAndTheFrameCaptionsAreBold() {
        auto d = Open();
        // The dialog's own face is bold, yet every label, button, field and list must be plain at
        // the dialog's point size, and group boxes must be 11.25 pt. Requiring more than 20
        // controls keeps the search from passing on too few.
        QVERIFY(d->font().bold());
        const qreal controlSize = d->font().pointSizeF();
        int controls = 0;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            const QString what = w->objectName() + " " + w->property("text").toString();
            if (qobject_cast<QGroupBox*>(w) != nullptr) {
                QCOMPARE(w->font().pointSizeF(), 11.25);
            } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                       qobject_cast<QComboBox*>(w)) {
                ++controls;
                QVERIFY2(!w->font().bold(), qPrintable(what));
                QVERIFY2(w->font().pointSizeF() == controlSize, qPrintable(what));
            }
        }
        QVERIFY(controls > 20);
    }

    void anUnknownUnitStillOpens() {
        // An unknown unit leaves the size fields blank instead of failing, and a blank size keeps
        // Apply off.
        f->settings.glnMeasurement = 7;
        auto d = Open();
        QCOMPARE(d->txtPaperWidth->text(), QString());
        QVERIFY(!d->btnOK->isEnabled());
    }
};

QTEST_MAIN(PageSetupDialogTest)
#include "page_setup_dialog_test.moc"
