/*
 * Checks TranslateForm against a small German language file written into a temporary folder.
 * Before each test the translator is reset and started in German through a settings file; the main
 * test builds a window holding each kind of control, translates it twice and compares every text.
 * The language file doubles as a record: texts the translator did not know are appended to it, and
 * Learned reads back only those. The font tests check the chosen language face and the replacement
 * for a missing Tahoma against whatever fonts the machine has.
 */
#include "widgets/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include "foundation/translator.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace {

// Each entry pairs an English text with its German; Learned cuts off exactly this many bytes, so
// any change here must keep the written file byte for byte equal to this string.
const std::string kGerman =
    "\"! test\"\r\n"
    "\"Language\",\"Sprache\"\r\n"
    "\"&File\",\"&Datei\"\r\n"
    "\"&New Conversion Job\",\"&Neuer Auftrag\"\r\n"
    "\"Save Conversion Job\",\"Auftrag speichern\"\r\n"
    "\"Open\",\"Oeffnen\"\r\n"
    "\"Create a new conversion job\",\"Neuen Auftrag anlegen\"\r\n"
    "\"Select Files/Folders\",\"Dateien/Ordner\"\r\n"
    "\"Log\",\"Protokoll\"\r\n"
    "\"Input File Format\",\"Eingabeformat\"\r\n"
    "\"Do Subfolders\",\"Unterordner\"\r\n"
    "\"&Add\",\"&Hinzufuegen\"\r\n"
    "\"Optimization\",\"Optimierung\"\r\n"
    "\"Press for help\",\"Hilfe\"\r\n"
    "\"Job is Running\",\"Auftrag laeuft\"\r\n";

// The control is owned by its parent, so it is deleted with the window that lives on the test's
// stack.
template <typename T>
T* Make(QWidget* parent, const char* name) {
    auto* widget = new T(parent);  // owned by parent
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

class TranslateFormTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings file and the data folder with the language file, for the whole test
    // object.
    testsupport::TempFolder folder;
    std::string languageFile;

    // A failing QCOMPARE here returns only from this helper, so the test itself would go on and
    // fail on its first translated text.
    void StartInGerman() {
        const std::string ini = folder / "settings.INI";
        const std::string data = folder / "data";
        languageFile = data + "/Languages/German-'Loomfold'.txt";
        testsupport::WriteFile(languageFile, kGerman);
        platform::ini::WriteProfileString(ini, "Language", "Language_Code", "German");
        // Clears the translator's global state, so the language chosen and texts learned by an
        // earlier test do not carry over.
        foundation::ResetTranslatorForTesting();
        foundation::SetTranslatorEnvironment({ini, data, false, false});
        foundation::InitializeTranslator();
        QCOMPARE(QString::fromStdString(foundation::sLanguageName), QStringLiteral("German"));
    }

    // What the translator learned from the window: the lines appended to the language file.
    std::string Learned() const { return testsupport::ReadFile(languageFile).substr(kGerman.size()); }

private slots:
    void init() { StartInGerman(); }
    // Resetting here keeps German from leaking into later tests; the font name, set directly by a
    // test, is not touched.
    void cleanup() { foundation::ResetTranslatorForTesting(); }

    void translatesEachKindOfControlAndKeepsTaggedTexts() {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Language"));

        QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
        QAction* newJob = file->addAction(QStringLiteral("&New Conversion Job"));
        file->addSeparator();
        // The path ends in "Open", a word the dictionary knows; only the tag keeps it from
        // becoming "Oeffnen".
        QAction* recent = file->addAction(QStringLiteral("&1 /home/ann/Open"));
        recent->setProperty(ui::kTagProperty, ui::kTranslateFalse);

        QToolBar* bar = window.addToolBar(QStringLiteral("tbMain"));
        // The menu is walked first and marks the action, so the tool bar button must not translate
        // "&Neuer Auftrag" again.
        bar->addAction(newJob);  // shared with the menu: translated once
        QAction* open = bar->addAction(QStringLiteral("Open"));
        // The button's drop-down items are translated by the tool bar walk, since the menu is in
        // no menu bar.
        auto* openMenu = new QMenu(&window);
        openMenu->addAction(QStringLiteral("Save Conversion Job"));
        open->setMenu(openMenu);
        // The tip differs from the text, so it counts as explicit and is translated on its own
        // rather than cleared.
        newJob->setToolTip(QStringLiteral("Create a new conversion job"));

        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        auto* tabs = Make<QTabWidget>(central, "ts");
        tabs->addTab(new QWidget, QStringLiteral("Select Files/Folders"));
        tabs->addTab(new QWidget, QStringLiteral("Log"));
        // The tab's tip and text are looked up separately, though both give "Protokoll".
        tabs->setTabToolTip(1, QStringLiteral("Log"));
        layout->addWidget(tabs);

        auto* path = Make<QLineEdit>(central, "txtPath");
        path->setText(QStringLiteral("Open"));
        path->setToolTip(QStringLiteral("Input File Format"));
        path->setProperty(ui::kTagProperty, ui::kTranslateFalse);
        auto* untagged = Make<QLineEdit>(central, "txtUntagged");
        untagged->setText(QStringLiteral("Log"));
        // A password box's text is never translated, even though "Open" is known.
        auto* password = Make<QLineEdit>(central, "txtPassword");
        password->setEchoMode(QLineEdit::Password);
        password->setText(QStringLiteral("Open"));

        auto* frame = Make<QGroupBox>(central, "frameOptimization");
        frame->setTitle(QStringLiteral("Optimization"));
        // The check box is reached only through the group box's children.
        auto* inFrame = Make<QCheckBox>(frame, "cbDoSubfolders");
        inFrame->setText(QStringLiteral("Do Subfolders"));
        auto* taggedLabel = Make<QLabel>(central, "lblTagged");
        taggedLabel->setText(QStringLiteral("Do Subfolders"));
        taggedLabel->setToolTip(QStringLiteral("Press for help"));
        taggedLabel->setProperty(ui::kTagProperty, ui::kTranslateFalse);
        // The tag is ignored for a command button: its text is still translated.
        auto* add = Make<QPushButton>(central, "cmdAdd");
        add->setText(QStringLiteral("&Add"));
        add->setToolTip(QStringLiteral("Press for help"));
        add->setProperty(ui::kTagProperty, ui::kTranslateFalse);
        // The edit text is user data: only the tip is translated.
        auto* combo = Make<QComboBox>(central, "cbOriginalFile");
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("Open"));
        combo->setToolTip(QStringLiteral("Input File Format"));
        // The one text absent from the dictionary: it is what the translator should learn.
        auto* unknown = Make<QLabel>(central, "lblUnknown");
        unknown->setText(QStringLiteral("Frobnicate"));
        window.setCentralWidget(central);
        window.statusBar()->addWidget(new QLabel(QStringLiteral("Job is Running")));

        // A menu is its own window, yet counts as part of this one, so its title and items are
        // translated.
        auto* popup = new QMenu(QStringLiteral("Language"), &window);  // a context menu of the window
        QAction* popupItem = popup->addAction(QStringLiteral("Log"));

        // A separate window is skipped; it translates itself when it loads.
        auto* otherWindow = new QDialog(&window);  // translates itself when it loads
        otherWindow->setWindowTitle(QStringLiteral("Language"));

        ui::TranslateForm(&window);

        QCOMPARE(window.windowTitle(), QStringLiteral("Sprache"));
        QCOMPARE(file->title(), QStringLiteral("&Datei"));
        QCOMPARE(newJob->text(), QStringLiteral("&Neuer Auftrag"));
        QCOMPARE(recent->text(), QStringLiteral("&1 /home/ann/Open"));
        QCOMPARE(newJob->toolTip(), QStringLiteral("Neuen Auftrag anlegen"));
        QCOMPARE(open->text(), QStringLiteral("Oeffnen"));
        QCOMPARE(openMenu->actions().at(0)->text(), QStringLiteral("Auftrag speichern"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Dateien/Ordner"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Protokoll"));
        QCOMPARE(tabs->tabToolTip(1), QStringLiteral("Protokoll"));
        QCOMPARE(path->text(), QStringLiteral("Open"));
        QCOMPARE(path->toolTip(), QStringLiteral("Eingabeformat"));
        QCOMPARE(untagged->text(), QStringLiteral("Protokoll"));
        QCOMPARE(password->text(), QStringLiteral("Open"));
        QCOMPARE(frame->title(), QStringLiteral("Optimierung"));
        QCOMPARE(inFrame->text(), QStringLiteral("Unterordner"));
        QCOMPARE(taggedLabel->text(), QStringLiteral("Do Subfolders"));
        QCOMPARE(taggedLabel->toolTip(), QStringLiteral("Hilfe"));
        QCOMPARE(add->text(), QStringLiteral("&Hinzufuegen"));
        QCOMPARE(add->toolTip(), QStringLiteral("Hilfe"));
        QCOMPARE(combo->currentText(), QStringLiteral("Open"));
        QCOMPARE(combo->toolTip(), QStringLiteral("Eingabeformat"));
        QCOMPARE(window.statusBar()->findChild<QLabel*>()->text(), QStringLiteral("Auftrag laeuft"));
        QCOMPARE(popup->title(), QStringLiteral("Sprache"));
        QCOMPARE(popupItem->text(), QStringLiteral("Protokoll"));
        QCOMPARE(otherWindow->windowTitle(), QStringLiteral("Language"));

        // A part that translates itself after its window translated it (the main window inside the
        // frame), or a window translated again, keeps its translations.
        ui::TranslateForm(central);
        ui::TranslateForm(&window);
        // The marks left by the first run make both calls above change nothing; otherwise
        // "Sprache" would be looked up as an English text and learned.
        QCOMPARE(window.windowTitle(), QStringLiteral("Sprache"));
        QCOMPARE(newJob->text(), QStringLiteral("&Neuer Auftrag"));
        QCOMPARE(newJob->toolTip(), QStringLiteral("Neuen Auftrag anlegen"));
        QCOMPARE(untagged->text(), QStringLiteral("Protokoll"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Protokoll"));

        // Only the one unknown text was learned: no translation, tagged text or password.
        QCOMPARE(Learned(), std::string("\"Frobnicate\"\r\n"));
    }

    // A language font name is the first font rule, so it wins for every control, a button without
    // text included.
    void fontRulesSetTheChosenFaceOnEveryControl() {
        QWidget window;
        auto* label = Make<QLabel>(&window, "lblOne");
        label->setText(QStringLiteral("Log"));
        auto* button = Make<QPushButton>(&window, "cmdOne");
        foundation::sLanguageFontName = "DejaVu Serif";
        ui::TranslateForm(&window);
        QCOMPARE(label->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(button->font().family(), QStringLiteral("DejaVu Serif"));
    }

    void fontRulesReplaceAMissingTahoma() {
        // The font name is global and was set by the test before; left set, it would win over the
        // Tahoma rule.
        foundation::sLanguageFontName.clear();
        // The branches follow the machine's fonts in the same order as GetControlFontName;
        // lower-case "tahoma" shows the face is compared without regard to case.
        if (ui::IsFontInstalled(QStringLiteral("Tahoma"))) {
            QCOMPARE(ui::GetControlFontName(QStringLiteral("Tahoma")), QString());
        } else if (ui::HasMsSansSerifScreenFont()) {
            QCOMPARE(ui::GetControlFontName(QStringLiteral("tahoma")), QStringLiteral("MS Sans Serif"));
        } else if (ui::IsFontInstalled(QStringLiteral("Microsoft Sans Serif"))) {
            QCOMPARE(ui::GetControlFontName(QStringLiteral("tahoma")), QStringLiteral("Microsoft Sans Serif"));
        } else {
            QCOMPARE(ui::GetControlFontName(QStringLiteral("tahoma")), QStringLiteral("MS Shell Dlg"));
        }
        // A face that is neither chosen nor a missing Tahoma keeps its own, shown by an empty
        // name.
        QCOMPARE(ui::GetControlFontName(QStringLiteral("DejaVu Sans")), QString());
        // The first installed family, upper-cased, must still be found by the case-blind compare.
        QVERIFY(ui::IsFontInstalled(QFontDatabase::families().value(0).toUpper()));
    }
};

// Creates the application the tests need, as InstallQtTranslations does nothing without one, and
// runs every private slot with init and cleanup around each.
QTEST_MAIN(TranslateFormTest)
#include "translate_form_test.moc"
