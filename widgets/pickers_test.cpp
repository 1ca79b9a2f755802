/*
 * Runs the pickers against real modal file dialogs on temporary files and folders. A picker blocks
 * in the dialog's exec(), so each test first queues an action with WhenDialogShows and then calls
 * the picker. The action runs inside that modal loop, reads or drives the dialog, records what it
 * saw into captured locals and closes it. The picker then returns, and the test compares its
 * result with the records. A test form owns the dialog it gets, so repeated calls on one form
 * share one dialog and its folder.
 */
#include "widgets/pickers.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

#include "foundation/translator.h"
#include "testsupport/test_support.h"

namespace {

// Runs act on the file dialog once it is shown modally; act must close it.
void WhenDialogShows(const std::function<void(QFileDialog&)>& act) {
    // A zero-delay timer fires once the event loop turns, which the picker's exec() does. Until
    // the modal widget is a visible file dialog the lambda queues itself again, so it polls with
    // no limit, and the test hangs if no dialog appears or act leaves it open.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            WhenDialogShows(act);
            return;
        }
        act(*dialog);
    });
}

// A settings file whose stored language is German.
void StoreGermanLanguage(const std::string& ini) {
    testsupport::WriteFile(ini, "[Language]\r\nLanguage_Code=German\r\n");
}

void Choose(QFileDialog& dialog, const QString& path) {
    dialog.selectFile(path);
    // QFileDialog declares its accept() override protected, so the call goes through a QDialog
    // reference; being virtual, it still runs the file dialog's own accept with the selected name.
    static_cast<QDialog&>(dialog).accept();
}

// The files the dialog offers in its current folder.
QStringList Offered(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return {};
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        // Folders are left out, and so are rows the model keeps but disables, which a name filter
        // can leave in place of hiding them; sorting makes the comparison ignore the model's
        // order.
        if (!model->isDir(index) && (model->flags(index) & Qt::ItemIsEnabled)) names.append(model->fileName(index));
    }
    names.sort();
    return names;
}

// What the dialog offers once it offers awaited: the model's gatherer thread adds the folder's
// rows in batches, at its own pace. Waits at most a minute, which only a wrong listing runs into.
QStringList OfferedFiles(QFileDialog& dialog, const QStringList& awaited) {
    // The outcome of the wait is ignored: after a timeout the last listing is returned, so the
    // caller's comparison shows what was offered instead.
    static_cast<void>(QTest::qWaitFor([&] { return Offered(dialog) == awaited; }, 60000));
    return Offered(dialog);
}

}  // namespace

class Pickers : public QObject {
    Q_OBJECT

private slots:
    // A name typed with its completions open and taken with Enter: the completion list goes with
    // the dialog, which the window keeps, and so does the next dialog's.
    void theCompletionListClosesWithTheDialog() {
        const testsupport::TempFolder folder;
        testsupport::WriteFile(folder.path() + "/report-one.txt", "1");
        testsupport::WriteFile(folder.path() + "/report-two.txt", "2");
        QWidget form;
        form.show();
        // Two rounds: the second reuses the dialog and completer the window kept from the first,
        // so the list must close again on a dialog already shown once.
        for (int round = 0; round < 2; ++round) {
            QAbstractItemView* list = nullptr;
            bool listShown = false;
            WhenDialogShows([&](QFileDialog& dialog) {
                static_cast<void>(
                    OfferedFiles(dialog, {QStringLiteral("report-one.txt"), QStringLiteral("report-two.txt")}));
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                list = name->completer()->popup();
                QTest::keyClicks(name, QStringLiteral("rep"));
                // Both report files match "rep", so the completion list should open; the wait
                // records whether it did.
                listShown = QTest::qWaitFor([&] { return list->isVisible(); }, 5000);
                QTest::keyClick(name, Qt::Key_Return);
                // Enter normally accepts the typed name; the reject only keeps the picker from
                // blocking when it did not, and the comparison below then fails.
                if (dialog.isVisible()) dialog.reject();
            });
            int filterIndex = 1;
            const std::string picked =
                ui::PickFileInFolder(&form, "Select .ZQW Job File", "Text|*.txt", filterIndex, folder.path() + "/");
            QVERIFY(listShown);
            // The dialog accepts a name that does not exist, so the typed "rep" comes back joined
            // to the folder.
            QCOMPARE(picked, folder.path() + "/rep");
            QVERIFY(!list->isVisible());
        }
    }

    void theTitleChoosesBetweenTheSaveAndTheOpenDialog() {
        const testsupport::TempFolder folder;
        QWidget form;
        // The match ignores letter case and where the word stands in the title; titles without the
        // word get the Open dialog.
        const std::pair<const char*, QFileDialog::AcceptMode> cases[] = {
            {"Save", QFileDialog::AcceptSave},
            {"Choose where to SAVE the log", QFileDialog::AcceptSave},
            {"Report File Path", QFileDialog::AcceptOpen},
            {"Open Conversion Job", QFileDialog::AcceptOpen},
        };
        for (const auto& [title, mode] : cases) {
            QFileDialog::AcceptMode shown{};
            QString shownTitle;
            WhenDialogShows([&](QFileDialog& dialog) {
                shown = dialog.acceptMode();
                shownTitle = dialog.windowTitle();
                dialog.reject();
            });
            int filterIndex = 2;
            QCOMPARE(ui::PickFile(&form, title, "Text|*.txt|All|*.*", filterIndex), std::string());
            QCOMPARE(shown, mode);
            QCOMPARE(shownTitle, QString::fromUtf8(title));
            // A cancel returns "" and leaves filterIndex as it was.
            QCOMPARE(filterIndex, 2);
        }
    }

    // The detail view writes sizes and dates in the program's language, whatever the system's
    // locale, and gives each column room for its text ("147 Bytes" whole, not "147...tes").
    void theDetailColumnsShowTheLanguageAndFit() {
        const testsupport::TempFolder folder;
        testsupport::WriteFile(folder / "report.txt", std::string(147, 'x'));
        const QLocale before;
        // Only the default locale is set to German here, which is what the program's language
        // changes; the system locale stays as it is.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QLocale german;
        QWidget form;
        QString size;
        QString date;
        QString expectedDate;
        int sizeWidth = 0;
        int dateWidth = 0;
        QFontMetrics metrics(form.font());
        WhenDialogShows([&](QFileDialog& dialog) {
            dialog.setViewMode(QFileDialog::Detail);
            auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QAbstractItemModel& rows = *details->model();
            const QModelIndex folderRow = details->rootIndex();
            // The file model fills its rows in the background, so the one file must be listed
            // before its cells are read.
            static_cast<void>(QTest::qWaitFor([&] { return rows.rowCount(folderRow) == 1; }, 60000));
            size = rows.index(0, 1, folderRow).data().toString();
            date = rows.index(0, 3, folderRow).data().toString();
            auto* files = dialog.findChild<QFileSystemModel*>();
            // The expected date comes from the same model time in the German short format, so it
            // matches whatever time the file was given.
            expectedDate = german.toString(
                files->lastModified(files->index(QString::fromStdString(folder / "report.txt"))), QLocale::ShortFormat);
            metrics = QFontMetrics(details->font());
            sizeWidth = details->header()->sectionSize(1);
            dateWidth = details->header()->sectionSize(3);
            dialog.reject();
        });
        int filterIndex = 1;
        ui::PickFileInFolder(&form, "Open Conversion Job", "All|*.*", filterIndex, folder / "report.txt");
        // Restored before the checks: a failing QCOMPARE returns from the slot, and the German
        // default would otherwise stay for the later tests.
        QLocale::setDefault(before);
        QCOMPARE(size, QStringLiteral("147 Bytes"));
        QCOMPARE(date, expectedDate);
        // Strictly wider than the text, which leaves room for the cell's margins; the message
        // shows the width found.
        QVERIFY2(sizeWidth > metrics.horizontalAdvance(size), qPrintable(QString::number(sizeWidth)));
        QVERIFY2(dateWidth > metrics.horizontalAdvance(date), qPrintable(QString::number(dateWidth)));
    }

    void theSaveWordIsLookedForInTheChosenLanguage() {
        const testsupport::TempFolder data;
        // A language file pairing "save" with "speichern", and a settings file choosing that
        // language, so Translate reads them once the translator is set up.
        testsupport::WriteFile(data / "Languages/German-'Loomfold'.txt", "\"save\",\"speichern\"\r\n");
        StoreGermanLanguage(data / "settings.INI");
        foundation::SetTranslatorEnvironment({data / "settings.INI", data.path(), false, false});
        foundation::InitializeTranslator();
        QCOMPARE(foundation::Translate("save"), std::string("speichern"));

        QWidget form;
        // With German chosen, only "speichern" marks a Save title, so the English "Save" now gets
        // the Open dialog.
        const std::pair<const char*, QFileDialog::AcceptMode> cases[] = {
            {"Protokoll SPEICHERN", QFileDialog::AcceptSave},
            {"Save", QFileDialog::AcceptOpen},
        };
        for (const auto& [title, mode] : cases) {
            QFileDialog::AcceptMode shown{};
            WhenDialogShows([&](QFileDialog& dialog) {
                shown = dialog.acceptMode();
                dialog.reject();
            });
            int filterIndex = 1;
            ui::PickFile(&form, title, "All|*.*", filterIndex);
            QCOMPARE(shown, mode);
        }
        // Gives later tests back the untranslated words.
        foundation::ResetTranslatorForTesting();
    }

    void openAcceptsANewNameAndReportsTheChosenFilter() {
        const testsupport::TempFolder folder;
        QWidget form;
        const QString wanted = QString::fromStdString(folder / "new report.tsv");
        QString initialFilter;
        WhenDialogShows([&](QFileDialog& dialog) {
            initialFilter = dialog.selectedNameFilter();
            // The index 2 passed in selects the second filter, "Reports"; the action then picks
            // the third, which the call must report as 3.
            dialog.selectNameFilter(dialog.nameFilters().at(2));
            Choose(dialog, wanted);
        });
        int filterIndex = 2;
        QCOMPARE(ui::PickFile(&form, "Report File Path", "Text|*.txt|Reports|*.tsv;*.csv|All|*.*", filterIndex),
                 wanted.toStdString());
        QVERIFY2(initialFilter.startsWith(QStringLiteral("Reports")), qPrintable(initialFilter));
        QCOMPARE(filterIndex, 3);
    }

    void masksMatchNamesIgnoringLetterCase() {
        const testsupport::TempFolder folder;
        for (const char* name : {"A.DOC", "b.doc", "c.txt", "noextension"}) testsupport::WriteFile(folder / name, "x");
        QWidget form;
        // Index 1 is "*.doc", which must match both letter cases; index 2 is "*.*", which must
        // offer every name, including the one without a dot.
        const std::pair<int, QStringList> cases[] = {
            {1, {"A.DOC", "b.doc"}},
            {2, {"A.DOC", "b.doc", "c.txt", "noextension"}},
        };
        for (const auto& [index, expected] : cases) {
            QStringList offered;
            WhenDialogShows([&](QFileDialog& dialog) {
                offered = OfferedFiles(dialog, expected);
                dialog.reject();
            });
            int filterIndex = index;
            ui::PickFileInFolder(&form, "Open", "Word|*.doc|All Files|*.*", filterIndex, folder / "b.doc");
            QCOMPARE(offered, expected);
        }
    }

    void theDialogStartsNearThePathAndRemembersItsFolder() {
        const testsupport::TempFolder folder;
        std::filesystem::create_directories(folder / "in/sub");
        QWidget form;
        QString started;
        QString fileName;
        const auto look = [&](QFileDialog& dialog) {
            started = dialog.directory().absolutePath();
            fileName = dialog.selectedFiles().value(0);
            dialog.reject();
        };
        int filterIndex = 1;
        // The first call starts under missing folders and ends with a name in in/sub, so the kept
        // dialog last showed in/sub.
        WhenDialogShows([&](QFileDialog& dialog) { Choose(dialog, QString::fromStdString(folder / "in/sub/x.txt")); });
        ui::PickFileInFolder(&form, "Open", "All|*.*", filterIndex, folder / "in/sub/missing/deeper/x.doc");

        WhenDialogShows(look);
        // in/missing does not exist, so this call must start in the nearest existing folder, in.
        ui::PickFileInFolder(&form, "Open", "All|*.*", filterIndex, folder / "in/missing/x.doc");
        QCOMPARE(started, QString::fromStdString(folder / "in"));
        QVERIFY2(!fileName.endsWith(QStringLiteral("x.txt")), "each call starts without a file name");

        WhenDialogShows(look);
        // PickFile sets no folder, so the kept dialog starts where the last call left it, and the
        // form still holds one dialog.
        ui::PickFile(&form, "Open", "All|*.*", filterIndex);
        QCOMPARE(started, QString::fromStdString(folder / "in"));
        QCOMPARE(form.findChildren<QFileDialog*>().size(), 1);
    }

    void folderPickerOffersTheStartFolderAndDropsTheTrailingSeparator() {
        const testsupport::TempFolder home;
        std::filesystem::create_directories(home / "Documents/jobs");
        // HOME and XDG_CONFIG_HOME point into the temporary folder for this test, and the first
        // case expects its token to be offered as that folder's Documents.
        const testsupport::ScopedEnv homeVariable("HOME", home.path());
        const testsupport::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
        QWidget form;

        struct Case {
            std::string start;
            QString offered;
        };
        // The first start, with "*" read as "A", names no existing folder, so its deepest existing
        // folder is offered; the second start loses its trailing separator.
        const Case cases[] = {
            {"%MYDOCUMENTS%\\*.doc", QString::fromStdString(home / "Documents")},
            {home / "Documents/jobs/", QString::fromStdString(home / "Documents/jobs")},
        };
        for (const Case& c : cases) {
            QString offered;
            QString title;
            WhenDialogShows([&](QFileDialog& dialog) {
                offered = dialog.directory().absolutePath();
                title = dialog.windowTitle();
                static_cast<QDialog&>(dialog).accept();
            });
            QCOMPARE(ui::PickFolder(&form, c.start), c.offered.toStdString());
            QCOMPARE(offered, c.offered);
            QCOMPARE(title, QStringLiteral("Browse For Folder"));
        }

        // A cancel returns "" whatever the start.
        WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(ui::PickFolder(&form, home.path()), std::string());
    }
};

QTEST_MAIN(Pickers)
#include "pickers_test.moc"
