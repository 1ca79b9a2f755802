/*
 * Drives frmConversionOptions the way its callers do: Open sets sDataTransfer, calls Setup and
 * shows the dialog, then each test presses cmdDone, cmdCancel or Esc and reads sDataTransfer back.
 * Records are '^'-separated fields, traced below in this order: pages, a second field, the append
 * flag, quality, resolution, width, height and the single-file choice. A fresh
 * OptionsMotherFixture per test catches the quality Apply hands on and every refusal box shown
 * (host.shown). EditImageConversionOptions is driven by a zero-delay timer that clicks a button
 * inside its modal dialog.
 */
#include "ui/conversion_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>
#include <optional>

#include "testsupport/options_mother.h"

class ConversionOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;
    // Last quality passed to SetImageFileQuality; empty means Apply never reached the hook in this
    // test.
    std::optional<std::int32_t> quality;

    // Setup must follow the assignment to sDataTransfer, since it reads the record into the
    // controls; show() makes the isVisible checks meaningful.
    std::unique_ptr<ui::frmConversionOptions> Open(const std::string& record) {
        auto dialog = std::make_unique<ui::frmConversionOptions>(f->mother);
        dialog->sDataTransfer = record;
        dialog->Setup();
        dialog->show();
        return dialog;
    }

    // Presses Done with nothing edited, so the result is the record only rebuilt: lower-case false
    // becomes FALSE and the extra trailing '^' goes.
    std::string ApplyUntouched(const std::string& record) {
        auto d = Open(record);
        d->cmdDone->click();
        return d->sDataTransfer;
    }

private slots:
    // Runs before each test: a new fixture, so no boxes or hooks carry over, and the quality hook
    // wired to this fixture's mother.
    void init() {
        f = std::make_unique<testsupport::OptionsMotherFixture>();
        quality.reset();
        f->mother.SetImageFileQuality = [this](std::int32_t q) { quality = q; };
    }

    void setupShowsTheRecord() {
        // Fields traced here: pages 4,7-10, then 0, append FALSE, quality 60 (slider and label),
        // 150 dpi, 800 by 600, and 1 for Single file.
        auto d = Open("4,7-10^0^FALSE^60^150^800^600^1^^");
        QCOMPARE(d->txtTiffPagesToDo->text(), QStringLiteral("4,7-10"));
        QCOMPARE(d->HScrollValue->value(), 60);
        QCOMPARE(d->LabelValue->text(), QStringLiteral("60"));
        QCOMPARE(d->txtResolution->text(), QStringLiteral("150"));
        QCOMPARE(d->txtWidth->text(), QStringLiteral("800"));
        QCOMPARE(d->txtHeight->text(), QStringLiteral("600"));
        QVERIFY(d->rbSingleFile[1]->isChecked());
        QVERIFY(!d->cbTiffAppendTo->isVisible());

        // An empty record and one cut short show the starting values where they say nothing.
        auto e = Open("");
        QCOMPARE(e->txtTiffPagesToDo->text(), QString());
        QCOMPARE(e->LabelValue->text(), QStringLiteral("0"));
        QCOMPARE(e->txtResolution->text(), QStringLiteral("0"));
        QVERIFY(e->rbSingleFile[0]->isChecked());
        QVERIFY(e->rbTiffCompressionMethod[0]->isChecked());
        // Only pages 3 and quality 0 are given; width and the later fields fall back to 0.
        auto g = Open("3^0^");
        QCOMPARE(g->txtTiffPagesToDo->text(), QStringLiteral("3"));
        QCOMPARE(g->HScrollValue->value(), 0);
        QCOMPARE(g->txtWidth->text(), QStringLiteral("0"));
    }

    void applyRebuildsTheRecordInTheBuildersForm() {
        QCOMPARE(ApplyUntouched("1^0^false^75^100^0^0^0^^"), std::string("1^0^FALSE^75^100^0^0^0^"));
        // The record's quality of 75 reaches the main window on Apply even though it was not
        // changed.
        QCOMPARE(quality, std::optional<std::int32_t>(75));
        // An empty record rebuilds to the starting values: blank pages, 0 for every number, FALSE.
        QCOMPARE(ApplyUntouched(""), std::string("^0^FALSE^0^0^0^0^0^"));
    }

    // What a run can use is stored cleaned; what it cannot is refused with a box, the dialog kept
    // open on the record as it was. Blank keeps its meaning: every page, the default, autosize.
    void applyCleansWhatIsTypedAndRefusesWhatARunCannotUse() {
        struct Case {
            const char* pages;
            const char* resolution;
            const char* width;
            const char* height;
            const char* expected;  // the record, or the refusal's text
        };
        // Traced: pages '2^5' is stored as 25, ' 96 ' is trimmed, '8.0' stores 8, blank resolution
        // stores 100 here while blank width and height store 0, and '7-3, 9' is kept as typed.
        // 12.5 and 13.5 are both refused, so neither rounding direction is applied.
        const Case cases[] = {
            {"2^5", "150", "10", "20", "25^0^FALSE^75^150^10^20^0^"},
            {"1", "", "", "", "1^0^FALSE^75^100^0^0^0^"},
            {"*", " 96 ", "0", "8.0", "*^0^FALSE^75^96^0^8^0^"},
            {"", "0", "0", "0", "^0^FALSE^75^0^0^0^0^"},
            {"7-3, 9", "150", "0", "0", "7-3, 9^0^FALSE^75^150^0^0^0^"},
            {"abc", "150", "0", "0", ui::kPagesNotReadable},
            {"5-", "150", "0", "0", ui::kPagesNotReadable},
            {"1,,2", "150", "0", "0", ui::kPagesNotReadable},
            {"1", "abc", "0", "0", ui::kResolutionNotReadable},
            {"1", "99999999999", "0", "0", ui::kResolutionNotReadable},
            {"1", "-96", "0", "0", ui::kResolutionNotReadable},
            // A fraction is refused, as the command line refuses it, not rounded to another value.
            {"1", "150.5", "0", "0", ui::kResolutionNotReadable},
            {"1", "150", "12.5", "0", ui::kSizeNotReadable},
            {"1", "150", "13.5", "0", ui::kSizeNotReadable},
            {"1", "150", "0", "0.4", ui::kSizeNotReadable},
            {"1", "150", "99999999999999", "0", ui::kSizeNotReadable},
            {"1", "150", "-5", "0", ui::kSizeNotReadable},
            {"1", "150", "0", "x", ui::kSizeNotReadable},
        };
        for (const Case& c : cases) {
            // Each case opens on a record already in the builder's form, so a refusal can be
            // checked by sDataTransfer staying exactly the same.
            const std::string record = "1^0^FALSE^75^100^0^0^0^";
            auto d = Open(record);
            // Clears boxes left by earlier cases so that only this Apply's refusal is counted.
            f->host.shown.clear();
            d->txtTiffPagesToDo->setText(QString::fromLatin1(c.pages));
            d->txtResolution->setText(QString::fromLatin1(c.resolution));
            d->txtWidth->setText(QString::fromLatin1(c.width));
            d->txtHeight->setText(QString::fromLatin1(c.height));
            d->cmdDone->click();
            // Any box shown means Apply refused; an accepted case must show none.
            const bool refused = !f->host.shown.empty();
            if (refused) {
                QCOMPARE(f->host.Texts(), std::vector<std::string>{c.expected});
                QCOMPARE(d->sDataTransfer, record);
                // After a refusal the dialog stays open and not accepted; the pages text names the
                // failing case.
                QVERIFY2(d->isVisible() && d->result() != QDialog::Accepted, c.pages);
            } else {
                QCOMPARE(d->sDataTransfer, std::string(c.expected));
            }
            // Checked after every case, refused or accepted: no '^', the record's field separator,
            // is left in the pages box.
            QCOMPARE(d->txtTiffPagesToDo->text().contains(QLatin1Char('^')), false);
        }
    }

    void theQualityAndTheSingleFileChoiceReachTheRecord() {
        auto d = Open("1^0^FALSE^75^100^0^0^0^");
        // Moving the slider updates the label at once, before Apply.
        d->HScrollValue->setValue(40);
        QCOMPARE(d->LabelValue->text(), QStringLiteral("40"));
        d->rbSingleFile[1]->click();
        d->cmdDone->click();
        // 40 lands in the quality field and 1 in the single-file field.
        QCOMPARE(d->sDataTransfer, std::string("1^0^FALSE^40^100^0^0^1^"));
        QCOMPARE(quality, std::optional<std::int32_t>(40));
    }

    // Cancel and Escape both close without touching sDataTransfer, even with the slider and pages
    // edited; Escape gives Rejected, and the quality hook is never called.
    void cancelAndEscapeLeaveTheRecordAndTheQuality() {
        const std::string record = "1^0^FALSE^75^100^0^0^0^^";
        auto d = Open(record);
        d->HScrollValue->setValue(10);
        d->txtTiffPagesToDo->setText(QStringLiteral("9"));
        d->cmdCancel->click();
        QCOMPARE(d->sDataTransfer, record);
        auto e = Open(record);
        e->HScrollValue->setValue(10);
        QTest::keyClick(e.get(), Qt::Key_Escape);
        QCOMPARE(e->result(), int(QDialog::Rejected));
        QCOMPARE(e->sDataTransfer, record);
        QVERIFY(!quality.has_value());
    }

    void theEditorLearnsWhetherTheRecordChanged() {
        std::string record = "1^0^false^75^100^0^0^0^^";
        // singleShot(0) fires once the modal dialog opened by the call below runs its event loop,
        // so the click reaches that dialog.
        QTimer::singleShot(
            0, [] { qobject_cast<ui::frmConversionOptions*>(QApplication::activeModalWidget())->cmdCancel->click(); });
        // Cancel gives false and leaves the record untouched, its lower-case false included.
        QVERIFY(!ui::EditImageConversionOptions(f->mother, nullptr, record));
        QCOMPARE(record, std::string("1^0^false^75^100^0^0^0^^"));
        QTimer::singleShot(
            0, [] { qobject_cast<ui::frmConversionOptions*>(QApplication::activeModalWidget())->cmdDone->click(); });
        // Done on the untouched record that is not in the builder's form gives true, because the
        // rebuilt text differs.
        QVERIFY(ui::EditImageConversionOptions(f->mother, nullptr, record));
        QCOMPARE(record, std::string("1^0^FALSE^75^100^0^0^0^"));
        QTimer::singleShot(
            0, [] { qobject_cast<ui::frmConversionOptions*>(QApplication::activeModalWidget())->cmdDone->click(); });
        // The record is now in the builder's form, so an untouched Done gives false.
        QVERIFY(!ui::EditImageConversionOptions(f->mother, nullptr, record));
    }

    void oddStoredValuesStillOpen() {
        // Out-of-range stored values still open: quality 250 shows as 100, single-file 7 selects
        // Multiple files, and TRUE ticks the append box.
        auto d = Open("1^9^TRUE^250^100^0^0^7^");
        QCOMPARE(d->HScrollValue->value(), 100);
        QVERIFY(d->rbSingleFile[0]->isChecked());
        QVERIFY(d->cbTiffAppendTo->isChecked());
    }
};

QTEST_MAIN(ConversionOptionsDialogTest)
#include "conversion_options_dialog_test.moc"
