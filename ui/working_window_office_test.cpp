// The window with the real office behind it: formatting chosen through the dialogs the item's image
// options open reaches the PDF the next run makes, and "Use MS Word" is accepted once the hosted
// Word control's PDF test passes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/quillfast1.h"
#include "jobs/file_type_codes.h"
#include "jobs/job_grid.h"
#include "testsupport/box_watcher.h"
#include "testsupport/test_support.h"
#include "ui/conversion_options_dialog.h"
#include "ui/formatting_options_dialog.h"
#include "ui/frame_window.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/pdf_options_dialog.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Polls with zero-delay timers until the active modal widget is a visible T, then acts on it. It
// must be armed before the call that opens the dialog, because that call blocks in the dialog's
// loop. act has to close the dialog so that call returns.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
        if (shown == nullptr || !shown->isVisible()) {
            WhenShown<T>(act);
            return;
        }
        act(*shown);
    });
}

using testsupport::BoxWatcher;

// Returns -1 when the marker is missing. Otherwise it parses the number that follows the marker:
// "[ 0 0 1008 612 ]" with the marker "[ 0 0 " gives 1008.
double NumberAfter(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + marker.size(), nullptr);
}

// Every picker returns an empty path, as a cancel would, so no file dialog ever blocks the test.
class NoPickers : public ui::EditorPickers {
public:
    std::string PickFileInFolder(QWidget*, const std::string&, const std::string&, int&, const std::string&) override {
        return {};
    }
    std::string PickFolder(QWidget*, const std::string&) override { return {}; }
};

}  // namespace

class WorkingWindowOfficeTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    NoPickers pickers;

private slots:
    void aPageSizeAndOpenPasswordChosenInTheDialogsReachTheNextPdf() {
        const std::string ini = folder / "format.INI";
        const std::string page = folder / "page.html";
        testsupport::WriteFile(page, "<html><body><p>Quay ledger</p></body></html>");
        ui::FrameWindow frame({ini, false, &pickers, ui::CreateQuillfast1});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);

        main.rbActionToDo[0]->click();
        ui::ConvertPanel& p = *main.ItemEditorPanels().Editor().convertPanel;
        ui::SelectByData(*p.cbFileTypeTarget, jobs::ImageTypePdf);
        p.cbOriginalFile->lineEdit()->selectAll();
        // The path is typed as keystrokes, so the combo's edit signals fire as they do for a
        // person.
        QTest::keyClicks(p.cbOriginalFile->lineEdit(), Q(page));
        p.cbTargetFile->setEditText(Q(folder / "page.pdf"));

        // Image options > "Apply document formatting" > page settings (Legal, across) and the
        // PDF's open password.
        WhenShown<ui::frmConversionOptions>([](ui::frmConversionOptions& options) {
            WhenShown<ui::frmQDLAdvancedOptions>([](ui::frmQDLAdvancedOptions& formatting) {
                formatting.cbChangePageSettings->click();
                formatting.cbChangePDFSettings->click();
                WhenShown<ui::frmQDLPageDlg>([](ui::frmQDLPageDlg& pageDialog) {
                    pageDialog.rbLandscape->click();
                    pageDialog.cboPaperSize->setCurrentIndex(4);
                    // setCurrentIndex does not emit activated, so the signal a person's choice
                    // would send is emitted by hand.
                    emit pageDialog.cboPaperSize->activated(4);
                    pageDialog.btnOK->click();
                });
                formatting.cmdChangePageSettings->click();
                WhenShown<ui::frmQDLPDFOptions>([](ui::frmQDLPDFOptions& pdf) {
                    pdf.chkUserPassword->click();
                    pdf.txtUserPassword->setText(QStringLiteral("Lantern-5"));
                    pdf.cmdOK->click();
                });
                formatting.cmdChangePDFSettings->click();
                formatting.cmdApply->click();
            });
            options.cmdApplyDocumentFormatting->click();
            options.cmdDone->click();
        });
        p.cmdAdvancedOptions->click();
        // The page width is checked in the settings before the run, before any PDF exists.
        QCOMPARE(main.workbench.settings.lQDLPageWidth, 20160);
        main.cmdAdd->click();
        QCOMPARE(main.workbench.fgToDo.Rows(), 3L);

        main.findChild<QAction*>("keyConvert")->trigger();
        // When the pass mark is missing, the first box's text is shown as the reason.
        QVERIFY2(main.workbench.fgToDo.TextMatrix(1, jobs::TaskColumnPass) == "+",
                 boxes.texts.empty() ? "" : boxes.texts.front().c_str());
        const std::string pdf = folder / "page.pdf";
        const auto locked = testsupport::RunTool("mutool info '" + pdf + "' 2>&1");
        // mutool info must fail without the password, which shows the PDF has an open password.
        QVERIFY2(locked.exitCode != 0, locked.output.c_str());
        const auto info = testsupport::RunTool("mutool info -p Lantern-5 '" + pdf + "' 2>&1");
        QVERIFY2(info.exitCode == 0, info.output.c_str());
        // The page box's width must be 1008 within one unit, which is 20160 / 20.
        QVERIFY2(std::abs(NumberAfter(info.output, "[ 0 0 ") - 1008.0) < 1.0, info.output.c_str());
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
    }

    void useMsWordIsAcceptedWhenTheHostedControlCanSaveAsPdf() {
        ui::FrameWindow frame({folder / "word.INI", false, &pickers, ui::CreateQuillfast1});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        BoxWatcher boxes(QMessageBox::Ok);
        // Ticking the box and applying runs the hosted control's PDF test. A failing test would
        // raise a box, caught by the watcher.
        WhenShown<ui::frmOptions>([](ui::frmOptions& options) {
            options.cbUseMSWordToRender->click();
            options.cmdApply->click();
        });
        main.findChild<QAction*>("mnuVelmoraOptions")->trigger();
        QVERIFY2(boxes.texts.empty(), boxes.texts.empty() ? "" : boxes.texts.front().c_str());
        QVERIFY(main.workbench.settings.bUserMSWordToConvert);
        // Accepting Word also sets the conversion method to 1.
        QCOMPARE(main.workbench.settings.lConversionMethod, 1);
        frame.close();
    }
};

QTEST_MAIN(WorkingWindowOfficeTest)
#include "working_window_office_test.moc"
