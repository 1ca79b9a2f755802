/*
 * Tests the search-and-replace advanced options dialog against a fresh settings fixture in every
 * test. Each test sets the input type the fixture reports, opens the dialog, drives it by clicks,
 * keys or direct text, and then checks what shows, bDirty, and what reached the fixture's
 * settings. The fixture reads the member type through a lambda, so the type must be set before
 * Open to decide which switches the next dialog shows. The picker test answers the modal file
 * dialog from a zero-delay timer that fires inside the picker's own event loop.
 */
#include "ui/fenmoor_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "testsupport/options_mother.h"
#include "testsupport/test_support.h"

class FenmoorOptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;
    // The input type the fixture reports; 6 is one of the types the text-item test checks, so
    // tests that leave it alone see every switch.
    int type = 6;

    // Shows the dialog because the isVisible checks below only hold for a shown window; the
    // unique_ptr destroys it when the caller's scope ends.
    std::unique_ptr<ui::frmFenmoorAdvancedOptions> Open() {
        auto dialog = std::make_unique<ui::frmFenmoorAdvancedOptions>(f->mother);
        dialog->show();
        return dialog;
    }

private slots:
    // Runs before each test, so every test starts from a new fixture's default settings and type
    // 6.
    void init() {
        f = std::make_unique<testsupport::OptionsMotherFixture>();
        type = 6;
        // Captures this rather than the value, so a later assignment to type reaches every dialog
        // opened after it.
        f->mother.SpecializedInputType = [this] { return type; };
    }

    void aDocumentItemShowsOnlyCaseSensitiveAndApplyKeepsTheHiddenSwitches() {
        f->settings.bUseRegularExpression = true;
        f->settings.bFenmGenerateReportWhenDone = true;
        f->settings.sFenmReportFileName = "/r/report.TSV";
        // For each of these types only Case Sensitive shows, yet the switches set true above must
        // survive Apply although their boxes are hidden.
        for (int documentType : {9, 4, 5, -1}) {
            type = documentType;
            auto d = Open();
            QVERIFY(d->cbCaseSensitive->isVisible());
            for (QCheckBox* box : {d->cbUseRegularExpression, d->cbWholeWordOnly, d->cbBeginningOfLine, d->cbEndOfLine,
                                   d->cbMultiLine, d->cbGenerateReportWhenDone})
                QVERIFY(!box->isVisible());
            QVERIFY(!d->frameSelectReportFileName->isVisible());
            // One click on the only visible box makes the dialog dirty; Apply writes it true while
            // the hidden true switches stay true and the hidden false one stays false.
            d->cbCaseSensitive->click();
            d->cmdApply->click();
            QVERIFY(d->bDirty);
            QVERIFY(f->settings.bCaseSensitive);
            QVERIFY(f->settings.bUseRegularExpression);
            QVERIFY(f->settings.bFenmGenerateReportWhenDone);
            QVERIFY(!f->settings.bFenmWholeWordOnly);
            QCOMPARE(f->settings.sFenmReportFileName, std::string("/r/report.TSV"));
            // Reset so the next type's click again turns the switch from false to true.
            f->settings.bCaseSensitive = false;
        }
    }

    void aTextItemShowsTheReportPathWhileTheReportIsAsked() {
        // For these types the report path frame follows the Generate Report box both ways.
        for (int textType : {6, 1, 2}) {
            type = textType;
            auto d = Open();
            QVERIFY(d->cbMultiLine->isVisible());
            QVERIFY(!d->frameSelectReportFileName->isVisible());
            d->cbGenerateReportWhenDone->click();
            QVERIFY(d->frameSelectReportFileName->isVisible());
            d->cbGenerateReportWhenDone->click();
            QVERIFY(!d->frameSelectReportFileName->isVisible());
        }
    }

    void dirtyFollowsTheUser() {
        {
            auto d = Open();
            // A dialog that only loaded is clean, and Apply without a change keeps it clean.
            QVERIFY(!d->bDirty);
            d->cmdApply->click();
            QVERIFY(!d->bDirty);
        }
        {
            auto d = Open();
            d->cbWholeWordOnly->click();
            QVERIFY(d->bDirty);
            // Esc rejects the dialog, clears bDirty and writes nothing to the settings.
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QCOMPARE(d->result(), int(QDialog::Rejected));
            QVERIFY(!d->bDirty);
            QVERIFY(!f->settings.bFenmWholeWordOnly);
        }
        {
            auto d = Open();
            // Editing the path text alone marks the dialog dirty; close keeps bDirty set but,
            // without Apply, writes nothing.
            d->txtFenmoorReportPath->setText(QStringLiteral("/x.TSV"));
            QVERIFY(d->bDirty);
            d->close();
            QVERIFY(d->bDirty);
            QCOMPARE(f->settings.sFenmReportFileName, std::string());
        }
        {
            // Apply writes every switch as shown and the path unchecked.
            auto d = Open();
            // One click on each of the seven boxes turns every switch from its default false to
            // true.
            for (QCheckBox* box : {d->cbCaseSensitive, d->cbUseRegularExpression, d->cbWholeWordOnly,
                                   d->cbBeginningOfLine, d->cbEndOfLine, d->cbMultiLine, d->cbGenerateReportWhenDone})
                box->click();
            d->txtFenmoorReportPath->setText(QStringLiteral("  not checked "));
            // Return triggers the dialog's default button, so the Accepted result shows Apply ran.
            QTest::keyClick(d.get(), Qt::Key_Return);
            QCOMPARE(d->result(), int(QDialog::Accepted));
            const foundation::MainSettings& s = f->settings;
            QVERIFY(s.bCaseSensitive && s.bUseRegularExpression && s.bFenmWholeWordOnly && s.bFenmBeginningOfLine &&
                    s.bFenmEndOfLine && s.bFenmMultiLine && s.bFenmGenerateReportWhenDone);
            // The path is written exactly as typed, spaces included.
            QCOMPARE(s.sFenmReportFileName, std::string("  not checked "));
        }
    }

    void thePickerAcceptsANewReportName() {
        testsupport::TempFolder folder;
        const QString wanted = QString::fromStdString(folder / "new report.TSV");
        auto d = Open();
        d->cbGenerateReportWhenDone->click();
        // The zero-delay timer fires once the picker's modal loop runs, finds it as the active
        // modal widget and accepts it with the wanted file; a failed QVERIFY here only leaves the
        // lambda.
        QTimer::singleShot(0, [wanted] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(picker != nullptr);
            QCOMPARE(picker->windowTitle(), QStringLiteral("Report File Path"));
            picker->selectFile(wanted);
            static_cast<QDialog*>(picker)->accept();
        });
        // Cleared after the Generate Report click so the check below sees only what the picker
        // changed.
        d->bDirty = false;
        // The click blocks until the timer's lambda accepts the picker.
        d->picScheduledJobFile->click();
        QCOMPARE(d->txtFenmoorReportPath->text(), wanted);
        QVERIFY(d->bDirty);
    }
};

// Builds the QApplication and runs each private slot as a test, with init before each.
QTEST_MAIN(FenmoorOptionsDialogTest)
#include "fenmoor_options_dialog_test.moc"
