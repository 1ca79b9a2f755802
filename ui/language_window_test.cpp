/*
 * Tests the language window and the translator's choice path against a temporary settings file and
 * a copy of the shipped language files, plus one written french file. Each test calls Start first.
 * Start rebuilds the language folder, resets the translator, points it at the temporary folder,
 * registers the window set and checks that the requested language is loaded; cleanup unregisters
 * the windows and resets the translator after each test. Modal windows are answered from a
 * zero-delay timer, because the call that shows them blocks until they close.
 */
#include "ui/language_window.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

#include "foundation/translator.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace {

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
    return items;
}

// Mouse events go to the list's viewport, aimed at the centre of the item's rectangle; a missing
// item fails the test and returns from this helper before any click.
void Click(QListWidget* list, const QString& text, bool twice = false) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    const QPoint at = list->visualItemRect(found.first()).center();
    if (twice) {
        // A double click arrives after the press and release of its first click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
}

// Runs answer on the language window once it is shown modally.
void WhenTheWindowShows(const std::function<void(ui::frmLanguage*)>& answer) {
    // The zero timer fires inside the event loop that the modal call runs, so by then the window
    // is the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto* window = qobject_cast<ui::frmLanguage*>(QApplication::activeModalWidget());
        QVERIFY(window != nullptr);
        answer(window);
    });
}

}  // namespace

class LanguageWindowTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    // These initialisers read folder, which is declared first; members are built in declaration
    // order.
    const std::string ini = folder / "settings.INI";
    const std::string languages = folder / "data/Languages";
    ui::LanguageWindows windows;

    // The program's shipped language files, copied so that learning never touches the sources.
    void Start(const std::string& language) {
        // A second Start within one test begins again from a fresh copy rather than adding to the
        // first one.
        std::filesystem::remove_all(languages);
        std::filesystem::create_directories(languages);
        std::filesystem::copy(std::string(LOOMFOLD_DATA_DIR) + "/Languages", languages);
        // This extra file is what puts "french" in the list next to the shipped languages.
        testsupport::WriteFile(languages + "/french-'LOOMFOLD'.TXT", "\"Language\",\"Langue\"\r\n");
        // The settings file is rebuilt so that it holds only the Language_Code written next.
        std::filesystem::remove(ini);
        platform::ini::WriteProfileString(ini, "Language", "Language_Code", language);
        foundation::ResetTranslatorForTesting();
        foundation::SetTranslatorEnvironment({ini, folder / "data", false, false});
        foundation::SetTranslatorWindows(&windows);
        foundation::InitializeTranslator();
        QCOMPARE(QString::fromStdString(foundation::sLanguageName), QString::fromStdString(language));
    }

private slots:
    void cleanup() {
        foundation::SetTranslatorWindows(nullptr);
        foundation::ResetTranslatorForTesting();
    }

    void listsEnglishFirstAndSelectsTheCurrentLanguage() {
        Start("English");
        ui::frmLanguage window;
        ui::FillLanguageList(window.List1);
        QStringList items = Items(window.List1);
        QCOMPARE(items.value(0), QStringLiteral("English"));
        items.sort();
        // The sort is case-sensitive, so lowercase "french" comes after "German".
        QCOMPARE(items, (QStringList{"English", "German", "french"}));
        QCOMPARE(window.List1->currentItem()->text(), QStringLiteral("English"));
        QVERIFY(!window.cmdEditLanguageFile->isEnabled());

        // The same window is refilled for the new language: the list is cleared first, so the
        // count stays at 3 with no duplicates.
        Start("German");
        ui::FillLanguageList(window.List1);
        QCOMPARE(window.List1->currentItem()->text(), QStringLiteral("German"));
        QCOMPARE(window.List1->count(), 3);
    }

    void shippedGermanFileTranslatesTheWindowWithoutLearning() {
        Start("German");
        const std::string german = languages + "/German-'Loomfold'.txt";
        const std::string before = testsupport::ReadFile(german);
        ui::frmLanguage window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Sprache"));
        QCOMPARE(window.findChild<QLabel*>()->text(), QStringLiteral("Wählen Sie eine Sprache:"));
        QCOMPARE(window.cmdDone->text(), QStringLiteral("&Fertig"));
        QCOMPARE(window.cmdCancel->text(), QStringLiteral("&Abbrechen"));
        QCOMPARE(window.cmdSelectFont->text(), QStringLiteral("Sch&riftart"));
        QCOMPARE(window.cmdHelpLanguage->text(), QStringLiteral("&Hilfe"));
        QCOMPARE(window.cmdEditLanguageFile->text(), QStringLiteral("Sprache &bearbeiten"));
        // The unchanged file shows that every caption was found in it and nothing was appended to
        // it.
        QCOMPARE(testsupport::ReadFile(german), before);
    }

    void clicksEnableEditingAndDoneOrEscapeHandTheChoiceBack() {
        Start("English");
        ui::frmLanguage window;
        ui::FillLanguageList(window.List1);
        window.show();
        Click(window.List1, QStringLiteral("German"));
        QVERIFY(window.cmdEditLanguageFile->isEnabled());
        Click(window.List1, QStringLiteral("English"));
        QVERIFY(!window.cmdEditLanguageFile->isEnabled());

        // A double click on an item accepts the window with that language.
        Click(window.List1, QStringLiteral("German"), true);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(window.Language, QStringLiteral("German"));

        window.show();
        window.sFontName = QStringLiteral("DejaVu Serif");
        // Escape goes through reject, which empties Language and the font name that was set just
        // before.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(window.Language, QString());
        QCOMPARE(window.sFontName, QString());
    }

    void chooseLanguageShowsTheWindowAndStoresTheChoice() {
        Start("English");
        WhenTheWindowShows([](ui::frmLanguage* window) {
            window->List1->setCurrentItem(
                window->List1->findItems(QStringLiteral("German"), Qt::MatchExactly).value(0));
            window->cmdDone->click();
        });
        // Choosing a language returns true and writes it to the settings file as well as to the
        // translator.
        QVERIFY(foundation::ChooseLanguage(false));
        QCOMPARE(QString::fromStdString(foundation::sLanguageName), QStringLiteral("German"));
        QCOMPARE(QString::fromStdString(platform::ini::GetProfileString(ini, "Language", "Language_Code", "", 128)),
                 QStringLiteral("German"));

        WhenTheWindowShows([](ui::frmLanguage* window) { window->cmdCancel->click(); });
        // Cancel returns false and leaves the earlier choice in place.
        QVERIFY(!foundation::ChooseLanguage(true));
        QCOMPARE(QString::fromStdString(foundation::sLanguageName), QStringLiteral("German"));
    }
};

QTEST_MAIN(LanguageWindowTest)
#include "language_window_test.moc"
