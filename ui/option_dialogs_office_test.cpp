// The dialogs' settings as the next conversion sees them: what is applied in the formatting, page
// setup and PDF security dialogs is what the rendered PDF carries.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/document_formatting.h"
#include "testsupport/options_mother.h"
#include "testsupport/test_support.h"
#include "ui/formatting_options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/pdf_options_dialog.h"

namespace {

namespace tc = platform::textcontrol;

// Queues the answer for the next event-loop turn, when the dialog opened by the following click is
// the active modal widget. The answer presses the dialog's OK, so the click that opened it
// returns.
template <typename T>
void WhenShown(const std::function<void(T*)>& answer) {
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        answer(dialog);
    });
}

// Returns the number written right after the first marker, or -1 when the marker is absent. For "[
// 0 0 1008 612 ]" and the marker "[ 0 0 " it gives 1008.
double NumberAfter(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + marker.size(), nullptr);
}

}  // namespace

class OptionDialogsOfficeTest : public QObject {
    Q_OBJECT

private slots:
    // Ticks both change boxes, answers the page and PDF sub-dialogs, and applies. It then renders
    // a small HTML page through the text control and checks the PDF with mutool.
    void theDialogsSettingsReachTheNextPdf() {
        testsupport::OptionsMotherFixture f;
        testsupport::TempFolder folder;
        ui::frmQDLAdvancedOptions dialog(f.mother);
        dialog.show();
        dialog.cbChangePageSettings->click();
        dialog.cbChangePDFSettings->click();
        WhenShown<ui::frmQDLPageDlg>([](ui::frmQDLPageDlg* page) {
            page->rbLandscape->click();
            page->cboPaperSize->setCurrentIndex(4);
            emit page->cboPaperSize->activated(4);  // Legal, across
            page->btnOK->click();
        });
        dialog.cmdChangePageSettings->click();
        WhenShown<ui::frmQDLPDFOptions>([](ui::frmQDLPDFOptions* pdf) {
            pdf->chkUserPassword->click();
            pdf->txtUserPassword->setText(QStringLiteral("Lantern-5"));
            pdf->cmdOK->click();
        });
        dialog.cmdChangePDFSettings->click();
        dialog.cmdApply->click();
        // Apply must have written the landscape size, so the width holds the larger value.
        QCOMPARE(f.settings.lQDLPageWidth, 20160);
        QCOMPARE(f.settings.lQDLPageHeight, 12240);

        tc::TXTextControl control;
        testsupport::WriteFile(folder / "page.html", "<html><body><p>Quay ledger</p></body></html>");
        // Load and Save yield zero on success, hence the negated checks.
        QVERIFY(!control.Load(folder / "page.html", 0, 4));
        engine::ApplyDocumentFormattingOverrides(control, f.settings);
        QVERIFY(!control.Save(folder / "out.pdf", 0, 12));

        // Without the password mutool must fail to read the file, which shows the user password
        // took effect. With the password, the info must succeed.
        const auto locked = testsupport::RunTool("mutool info '" + folder / "out.pdf" + "' 2>&1");
        QVERIFY2(locked.exitCode != 0, locked.output.c_str());
        const auto info = testsupport::RunTool("mutool info -p Lantern-5 '" + folder / "out.pdf" + "' 2>&1");
        QVERIFY2(info.exitCode == 0, info.output.c_str());
        const double width = NumberAfter(info.output, "[ 0 0 ");
        QVERIFY2(std::abs(width - 1008.0) < 1.0, info.output.c_str());
        // The text after the box's opening starts with the width. Reading the number after its
        // first space gives the height, so "1008 612 ]" yields 612.
        const std::string box = info.output.substr(info.output.find("[ 0 0 ") + 6);
        QVERIFY2(std::abs(NumberAfter(box, " ") - 612.0) < 1.0, info.output.c_str());
    }
};

QTEST_MAIN(OptionDialogsOfficeTest)
#include "option_dialogs_office_test.moc"
