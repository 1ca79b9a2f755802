/*
 * Drives the document formatting dialog through its widgets against a fixture's settings and
 * formatting state, and checks what Apply, Cancel and Esc leave in MainSettings. Each slot opens a
 * fresh dialog with Open and clicks the controls a user would. The font, paragraph and page
 * dialogs are modal, so their answers are queued with WhenShown before the click that opens them
 * and run inside the nested dialog's event loop.
 */
#include "ui/formatting_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QFontInfo>
#include <QtTest>

#include <functional>
#include <memory>

#include "testsupport/options_mother.h"
#include "ui/font_paragraph_dialogs.h"
#include "ui/page_setup_dialog.h"

namespace {

// Runs answer on the modal dialog of type T once it shows.
template <typename T>
void WhenShown(const std::function<void(T*)>& answer) {
    // A zero-delay timer runs at the next event loop pass; when the caller's click then blocks in
    // the nested dialog's exec, that loop runs it with the dialog already the active modal widget,
    // so it must be queued before the click.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // QVERIFY returns from the lambda only: the slot is marked failed and answer is skipped
        // while the caller's code goes on.
        QVERIFY(dialog != nullptr);
        answer(dialog);
    });
}

}  // namespace

class FormattingOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;

    // Shown without a modal loop, so the test keeps control and clicks the buttons itself; the
    // dialog is destroyed when the returned pointer leaves scope.
    std::unique_ptr<ui::frmQDLAdvancedOptions> Open() {
        auto dialog = std::make_unique<ui::frmQDLAdvancedOptions>(f->mother);
        dialog->show();
        return dialog;
    }

private slots:
    // Qt Test calls init before each slot, so no settings carry from one slot to the next.
    void init() { f = std::make_unique<testsupport::OptionsMotherFixture>(); }

    void everySwitchOffShowsNothingAndAppliesFiveFalseSwitches() {
        f->settings.bOverridePageSettings = true;
        f->settings.bOverrideParagraphSettings = true;
        f->settings.bOverrideFontSettings = true;
        f->settings.bOverridePDFSettings = true;
        f->settings.bOverrideImageSettings = true;
        f->settings.lQDLIndentL = 720;
        f->settings.lImageComparessionQuality = 40;
        {
            // Every switch starts on here, so one click each turns all five off before Apply
            // stores them.
            auto d = Open();
            for (QCheckBox* box : {d->cbChangePageSettings, d->cbChangeParagraphSettings, d->cbChangeFontSettings,
                                   d->cbChangePDFSettings, d->cbChangeImageQuality})
                box->click();
            d->cmdApply->click();
        }
        // A value left in the state must not reach the settings while the paragraph group is off:
        // lQDLIndentL stays 720 below.
        f->formatting.Set("IndentL", 99);
        auto d = Open();
        for (QCheckBox* box : {d->cbChangePageSettings, d->cbChangeParagraphSettings, d->cbChangeFontSettings,
                               d->cbChangePDFSettings, d->cbChangeImageQuality})
            QVERIFY(!box->isChecked());
        for (QWidget* w :
             std::initializer_list<QWidget*>{d->cmdChangePageSettings, d->cmdChangeParagraphSettings,
                                             d->cmdChangeFontSettings, d->cmdChangePDFSettings, d->frameImageQuality})
            QVERIFY(w->isHidden());
        // Apply writes the embed box even with the image group off, while quality 40 stays as
        // stored.
        d->cbEmbedImageIntoOutput->click();
        d->cmdApply->click();
        const foundation::MainSettings& s = f->settings;
        QVERIFY(!s.bOverridePageSettings && !s.bOverrideParagraphSettings && !s.bOverrideFontSettings &&
                !s.bOverridePDFSettings && !s.bOverrideImageSettings);
        QVERIFY(s.bEmbedImageIntoOutput);
        QCOMPARE(s.lQDLIndentL, 720);
        QCOMPARE(s.lImageComparessionQuality, 40);
    }

    void tickingAnEnforceBoxStoresTheValuesTheUserSaw() {
        f->settings.lQDLIndentL = 720;
        f->settings.lQDLLineSpacing = 150;
        f->settings.sQDLFontName = "Courier New";
        f->settings.lQDLFontSize = 14;
        // Whatever the state held before must not reach the settings.
        f->formatting.Set("IndentL", 5);
        f->formatting.FontName = "Stale";
        auto d = Open();
        d->cbChangeParagraphSettings->click();
        QVERIFY(!d->cmdChangeParagraphSettings->isHidden());
        d->cbChangeFontSettings->click();
        d->cmdApply->click();
        QVERIFY(f->settings.bOverrideParagraphSettings);
        QVERIFY(f->settings.bOverrideFontSettings);
        QCOMPARE(f->settings.lQDLIndentL, 720);
        QCOMPARE(f->settings.lQDLLineSpacing, 150);
        QCOMPARE(f->settings.sQDLFontName, std::string("Courier New"));
        QCOMPARE(f->settings.lQDLFontSize, 14);
    }

    // The stored default size (1 point) is none the chooser offers: it opens at a readable size.
    // The stored default face opens as the face the run draws it with (itself, or the font this
    // machine puts in its place), and OK without another choice keeps the stored name.
    void theFontChooserOpensAtAReadableSizeOverTheStoredDefault() {
        QCOMPARE(f->settings.lQDLFontSize, 1);
        QCOMPARE(f->settings.sQDLFontName, std::string("Courier New"));
        auto d = Open();
        d->cbChangeFontSettings->click();
        int shown = 0;
        QString family;
        WhenShown<ui::frmFont>([&shown, &family](ui::frmFont* font) {
            shown = font->fontChooser->currentFont().pointSize();
            family = font->fontChooser->currentFont().family();
            font->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        d->cmdChangeFontSettings->click();
        d->cmdApply->click();
        QCOMPARE(shown, 12);
        QCOMPARE(f->settings.lQDLFontSize, 12);
        QCOMPARE(family, QFontInfo(QFont(QStringLiteral("Courier New"))).family());
        QCOMPARE(f->settings.sQDLFontName, std::string("Courier New"));
    }

    void theFontAndParagraphDialogsReachTheSettings() {
        auto d = Open();
        d->cbChangeFontSettings->click();
        d->cbChangeParagraphSettings->click();
        WhenShown<ui::frmFont>([](ui::frmFont* font) {
            QFont chosen(QStringLiteral("Liberation Sans"), 20);
            chosen.setBold(true);
            chosen.setUnderline(true);
            font->fontChooser->setCurrentFont(chosen);
            // Colours are stored as 0x00BBGGRR, so red 0x12, green 0x34, blue 0x56 become 0x563412
            // below.
            font->color = QColor(0x12, 0x34, 0x56);
            font->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        d->cmdChangeFontSettings->click();
        WhenShown<ui::frmParagraph>([](ui::frmParagraph* paragraph) {
            paragraph->cboAlignment->setCurrentIndex(3);
            // The stored twips below show the fields take inches here: 0.5 × 1440 = 720 and -0.25
            // × 1440 = -360.
            paragraph->txtIndentL->setValue(0.5);
            paragraph->txtIndentFL->setValue(-0.25);
            // Left and bottom frame lines give frame style 1 | 8 = 9.
            paragraph->chkFrameLeft->setChecked(true);
            paragraph->chkFrameBottom->setChecked(true);
            paragraph->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        d->cmdChangeParagraphSettings->click();
        d->cmdApply->click();
        const foundation::MainSettings& s = f->settings;
        QCOMPARE(s.sQDLFontName, std::string("Liberation Sans"));
        QCOMPARE(s.lQDLFontSize, 20);
        QCOMPARE(s.lQDLFontBold, 1);
        QCOMPARE(s.lQDLFontUnderline, 1);
        QCOMPARE(s.lQDLFontItalic, 0);
        QCOMPARE(s.lQDLForeColor, 0x563412);
        QCOMPARE(s.lQDLAlignment, 3);
        QCOMPARE(s.lQDLIndentL, 720);
        QCOMPARE(s.lQDLIndentFL, -360);
        QCOMPARE(s.lQDLFrameStyle, 1 | 8);
    }

    void aParagraphDialogLeftAsShownKeepsExactTwips() {
        f->formatting.Set("IndentL", 101);  // 0.07 inch shown
        f->formatting.Set("LineSpacingT", 0);
        // With 1, IndentL 101 shows as 0.07 inch (101 / 1440 ≈ 0.0701); OK on an untouched field
        // keeps the 101 twips it held.
        ui::frmParagraph paragraph(f->formatting, 1);
        paragraph.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(f->formatting.Get("IndentL"), 101);
        QCOMPARE(f->formatting.Get("LineSpacing"), 100);
        // Cancel changes nothing.
        ui::frmParagraph again(f->formatting, 2);
        again.txtIndentL->setValue(3);
        again.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(f->formatting.Get("IndentL"), 101);
    }

    void imageValues() {
        f->settings.lImageComparessionQuality = 55;
        f->settings.lImageMaxResolution = 300;
        struct Case {
            int quality;
            const char* resolution;
            std::int32_t storedResolution;
        };
        // The cases run in order over one fixture, so a refused resolution keeps the previous
        // case's value: abc keeps 300, spaces are trimmed to 150, -1 keeps that 150, and 72.6
        // rounds to 73.
        for (const Case& c : {Case{0, "abc", 300}, Case{100, " 150 ", 150}, Case{7, "-1", 150}, Case{8, "72.6", 73}}) {
            auto d = Open();
            // The switch stays applied from the previous case, so it is clicked only while still
            // off.
            if (!d->cbChangeImageQuality->isChecked()) d->cbChangeImageQuality->click();
            QVERIFY(!d->frameImageQuality->isHidden());
            // The list holds 0 to 100, so each index equals the quality it stores.
            QCOMPARE(d->comboImageCompressionQuality->count(), 101);
            d->comboImageCompressionQuality->setCurrentIndex(c.quality);
            d->txtImageResolution->setText(QString::fromLatin1(c.resolution));
            d->cmdApply->click();
            QCOMPARE(f->settings.lImageComparessionQuality, c.quality);
            QCOMPARE(f->settings.lImageMaxResolution, c.storedResolution);
        }
        // A quality the list lacks opens and is kept.
        f->settings.lImageComparessionQuality = 250;
        auto d = Open();
        // 250 matches no entry, so nothing is selected, and Apply keeps the stored 250 rather than
        // reading index -1.
        QCOMPARE(d->comboImageCompressionQuality->currentIndex(), -1);
        d->cmdApply->click();
        QCOMPARE(f->settings.lImageComparessionQuality, 250);
    }

    void aUnitChangeAndAnAppliedPageSetupSurviveCancel() {
        f->settings.glnMeasurement = 1;
        auto d = Open();
        QVERIFY(d->rbUnits[1]->isChecked());
        d->rbUnits[2]->click();
        QCOMPARE(f->settings.glnMeasurement, std::int16_t(2));
        d->cbChangePageSettings->click();
        WhenShown<ui::frmQDLPageDlg>([](ui::frmQDLPageDlg* page) {
            QCOMPARE(page->lblMeasurement[0]->text(), QStringLiteral("cm"));
            page->txtLeftMargin->setText(QStringLiteral("2.00"));
            // 2.00 cm is 2 / 2.54 × 1440 ≈ 1133.9, stored as 1134 twips when the page dialog's OK
            // is pressed.
            page->btnOK->click();
        });
        d->cmdChangePageSettings->click();
        QCOMPARE(f->settings.lQDLPageMarginL, 1134);
        // Esc rejects the dialog: the unit and margin stay as written, but the page switch, stored
        // only by Apply, stays off.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(f->settings.glnMeasurement, std::int16_t(2));
        QCOMPARE(f->settings.lQDLPageMarginL, 1134);
        QVERIFY(!f->settings.bOverridePageSettings);
    }

    void ctrlTabWrapsRoundTheFiveTabs() {
        auto d = Open();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        // From the first tab, Ctrl+Shift+Tab wraps to the last (index 4), and Ctrl+Tab from there
        // wraps back to 0.
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d->tsDisplay->currentIndex(), 4);
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->tsDisplay->currentIndex(), 0);
    }
};

// Creates the QApplication the dialogs need and runs every private slot, each after init.
QTEST_MAIN(FormattingOptionsDialogTest)
#include "formatting_options_dialog_test.moc"
