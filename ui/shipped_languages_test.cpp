// Every language file the program ships covers every text its windows show. Each window and dialog
// is opened with the file loaded, through the main window as the program opens them, and three
// faults are caught: a text the windows look up that the file lacks (the translator appends it to
// the file, so the copy grows), a text a window shows in English although the file translates it
// (it was set without going through the translator), and two enabled controls of one window that
// answer the same Alt+letter (the keys then only move the focus between them).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/translator.h"
#include "jobs/job_grid.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"
#include "ui/about_box.h"
#include "ui/conversion_options_dialog.h"
#include "ui/fenmoor_options_dialog.h"
#include "ui/font_paragraph_dialogs.h"
#include "ui/formatting_options_dialog.h"
#include "ui/frame_window.h"
#include "ui/language_window.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/page_setup_dialog.h"
#include "ui/path_label.h"
#include "ui/pdf_options_dialog.h"
#include "ui/please_wait.h"
#include "ui/prompt_with_disable_option.h"
#include "ui/scheduler_window.h"
#include "widgets/translate_form.h"

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A hang (a modal loop nobody ends) fails the run with the step it hung in instead of blocking it.
// The limit is no timing check: it only bounds a run that can no longer finish.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Step(const std::string& step) {
        std::lock_guard lock(mutex_);
        step_ = step;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::minutes(10), [this] { return done_; })) return;
        std::fprintf(stderr, "FAIL: hung while showing %s (a modal loop nobody ended)\n", step_.c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::string step_ = "nothing yet";
    std::thread thread_;
};

// The lists whose entries are captions. The others hold data: file types, characters, hours, fonts,
// and the paper sizes, which stay English.
bool IsListOfCaptions(const QComboBox& list) {
    static const QStringList captions{"cboAlignment", "cboLineSpacing", "cboPrinting", "cboChangesAllowed"};
    return captions.contains(list.objectName());
}

// The texts a person reads on a window: its title, captions of labels, buttons, frames and tabs,
// the grid's headings, tool tips and menu items. Data the user typed or picked (paths, file names,
// lists, text boxes) and controls tagged to keep their text are left out, as are texts without a
// letter (numbers, "...").
class ShownTexts {
public:
    // withTitle false: the title is data (the frame's caption names the open job).
    void Window(QWidget* window, bool withTitle = true) {
        if (withTitle) Add(window->windowTitle(), window);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || ui::IsTaggedTranslateFalse(w)) continue;
            Add(w->toolTip(), w);
            // A tool bar button shows its action's texts, read with the tool bar.
            if (auto* tool = qobject_cast<QToolButton*>(w); tool != nullptr && tool->defaultAction() != nullptr)
                continue;
            if (qobject_cast<ui::PathLabel*>(w) != nullptr) continue;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                Add(label->text(), w);
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                Add(button->text(), w);
            } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
                Add(frame->title(), w);
            } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
                Add(spin->suffix().trimmed(), w);
            } else if (auto* list = qobject_cast<QComboBox*>(w); list != nullptr && IsListOfCaptions(*list)) {
                for (int i = 0; i < list->count(); ++i) Add(list->itemText(i), w);
            } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < tabs->count(); ++i) Add(tabs->tabText(i), w);
            } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
                for (int i = 0; i < header->count(); ++i) {
                    if (!header->isSectionHidden(i))
                        Add(header->model()->headerData(i, header->orientation()).toString(), w);
                }
            } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
                for (QAction* action : bar->actions()) Action(action, w);
            } else if (auto* tools = qobject_cast<QToolBar*>(w)) {
                for (QAction* action : tools->actions()) Action(action, w);
            }
        }
    }

    void Menu(QMenu* menu) {
        Add(menu->title(), menu);
        for (QAction* action : menu->actions()) Action(action, menu);
    }

    // Each text not covered by the loaded language, with the control that shows it.
    QStringList Uncovered() const {
        QStringList uncovered;
        for (const auto& [text, where] : texts_) {
            if (!foundation::IsTranslatedText(text.toStdString())) uncovered << where + ": \"" + text + "\"";
        }
        return uncovered;
    }

private:
    void Action(QAction* action, QObject* where) {
        if (action->isSeparator() || ui::IsTaggedTranslateFalse(action)) return;
        if (action->menu() != nullptr && ui::IsTaggedTranslateFalse(action->menu())) return;
        Add(action->text(), where);
        // Without a tip of its own an action shows its text, already read above.
        QString plain = action->text();
        plain.remove(QStringLiteral("...")).remove(QLatin1Char('&'));
        if (action->toolTip() != plain.trimmed()) Add(action->toolTip(), where);
        if (action->menu() != nullptr) Menu(action->menu());
    }

    void Add(QString text, const QObject* where) {
        // The about box's title ends with the system's version, which is no text to translate.
        text.remove(QRegularExpression(QStringLiteral(" \\{[0-9.]+\\}$")));
        if (!text.contains(QRegularExpression(QStringLiteral("\\p{L}")))) return;
        const QObject* window = where->isWidgetType() ? static_cast<const QWidget*>(where)->window() : where;
        const QString name = where->objectName().isEmpty() ? where->metaObject()->className() : where->objectName();
        texts_.emplace(text, window->metaObject()->className() + QStringLiteral("/") + name);
    }

    std::map<QString, QString> texts_;
};

// The Alt+letter keys of a window that more than one enabled control answers, with the controls:
// buttons, labels of enabled controls, frames, tabs and the menu bar's menus.
QStringList MnemonicClashes(QWidget* window) {
    std::map<QString, QStringList> owners;
    const auto add = [&owners](const QString& text, const QString& where) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) owners[key.toString()] << where + " \"" + text + "\"";
    };
    const auto active = [window](QWidget* w) { return w->isVisibleTo(window) && w->isEnabled(); };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!active(w) || w->window() != window) continue;
        if (auto* tool = qobject_cast<QToolButton*>(w); tool != nullptr && tool->defaultAction() != nullptr) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text(), w->objectName());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy() != nullptr && active(label->buddy())) add(label->text(), w->objectName());
        } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
            add(frame->title(), w->objectName());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabEnabled(i)) add(tabs->tabText(i), w->objectName());
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* menu : bar->actions())
                if (menu->isVisible() && menu->isEnabled()) add(menu->text(), w->objectName());
        }
    }
    QStringList clashes;
    for (const auto& [key, where] : owners) {
        if (where.size() > 1)
            clashes << window->metaObject()->className() + QStringLiteral(" ") + key + ": " + where.join(", ");
    }
    return clashes;
}

// The English texts of Qt's own dialogs that one shows (the file dialog's labels, buttons and
// column headings, the font chooser's "Any" writing system). Qt translates them from its own
// files, loaded beside ours.
QStringList QtEnglishTexts(QWidget* dialog) {
    static const QStringList english{"Look in:", "File &name:", "Files of type:", "&Open",   "&Save",
                                     "Open",     "Save",        "Cancel",         "&Cancel", "Size",
                                     "Type",     "Kind",        "Date Modified",  "Any"};
    QStringList shown;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog)) continue;
        QStringList texts;
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        }
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        }
        for (const QString& text : texts) {
            if (english.contains(text)) shown << dialog->windowTitle() + ": \"" + text + "\"";
        }
    }
    return shown;
}

// Reads every modal window that comes up (a message box, a dialog run with exec()) and closes it,
// so no step can wait in a modal loop. Of a file dialog, only the title and filters are ours: its
// other texts are Qt's, those still English are collected in qtEnglish.
class ModalCloser {
public:
    ModalCloser(ShownTexts& texts, std::set<QString>& clashes, QStringList& qtEnglish) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [&texts, &clashes, &qtEnglish] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                qtEnglish << QtEnglishTexts(files);
            } else {
                texts.Window(modal);
                for (const QString& clash : MnemonicClashes(modal)) clashes.insert(clash);
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

class ShippedLanguagesTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder folder;

private slots:
    void cleanup() { foundation::ResetTranslatorForTesting(); }

    void everyShippedFileCoversEveryTextTheWindowsShow_data() {
        QTest::addColumn<QString>("language");
        // The program's own texts: no file to cover them, but their keys are checked too.
        QTest::newRow("English") << QStringLiteral("English");
        const std::string suffix = "-" + std::string(foundation::kProductName) + ".txt";
        for (const auto& entry : std::filesystem::directory_iterator(LOOMFOLD_DATA_DIR "/Languages")) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            const std::string language = name.substr(0, name.size() - suffix.size());
            QTest::newRow(language.c_str()) << QString::fromStdString(language);
        }
    }

    void everyShippedFileCoversEveryTextTheWindowsShow() {
        QFETCH(QString, language);
        const std::string data = folder / language.toStdString();
        const std::string ini = data + "/settings.INI";
        std::filesystem::create_directories(data + "/Languages");
        std::filesystem::copy(LOOMFOLD_DATA_DIR "/Languages", data + "/Languages");
        platform::ini::WriteProfileString(ini, "Language", "Language_Code", language.toStdString());
        foundation::SetTranslatorEnvironment({ini, data, false, false});
        foundation::InitializeTranslator();
        QCOMPARE(QString::fromStdString(foundation::sLanguageName), language);
        const bool english = language == QStringLiteral("English");
        const std::string file = foundation::sLanguageFilePath;
        const std::string shipped = english ? std::string() : testsupport::ReadFile(file);

        Watchdog watchdog;
        ShownTexts shown;
        std::set<QString> clashes;
        QStringList qtEnglish;
        ModalCloser closer(shown, clashes, qtEnglish);
        // The decimal point of the language's numbers.
        QChar point = QLatin1Char('.');
        for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
            const auto candidate = static_cast<QLocale::Language>(l);
            if (QLocale::languageToString(candidate) == language) point = QLocale(candidate).decimalPoint().at(0);
        }
        QStringList numbers;
        const auto look = [&](const char* step, QWidget& window, bool withTitle = true) {
            watchdog.Step(step);
            window.show();
            Settle();
            shown.Window(&window, withTitle);
            for (const QString& clash : MnemonicClashes(&window)) clashes.insert(clash);
            for (QFontDialog* chooser : window.findChildren<QFontDialog*>()) qtEnglish << QtEnglishTexts(chooser);
            for (QDoubleSpinBox* box : window.findChildren<QDoubleSpinBox*>()) {
                const QString text = box->text().remove(box->suffix());
                if (!text.contains(point)) numbers << box->objectName() + ": \"" + text + "\"";
            }
        };

        // The main window on every row of both demo jobs, in both views, on each tab, with its menus.
        ui::FrameWindow frame({ini, false});
        frame.ShowFromSettings();
        ui::frmMain& main = frame.Main();
        look("the main window", frame);
        for (const char* job : {"Documents to Images.ZQW", "Special Processes.ZQW"}) {
            watchdog.Step(job);
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            main.Commands().ConversionJobOpen(std::string(LOOMFOLD_DATA_DIR "/Demo Conversion Jobs/") + job);
            QTableView* view = main.fgToDoView;
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                view->setCurrentIndex(view->model()->index(row, jobs::TaskColumnNumber));
                look(job, frame, false);
            }
        }
        for (QAbstractButton* view : main.rbActionToDo) {
            view->click();
            for (int tab = 0; tab < main.ts->count(); ++tab) {
                main.ts->setCurrentIndex(tab);
                look("a tab of the main window", frame, false);
            }
        }
        for (QMenu* menu : {main.mnuFile, main.mnuConversion, main.mnuHelp, main.mnuOpenDropDown, main.mnuPopup})
            shown.Menu(menu);
        // The Open and Save As dialogs, closed at once: their titles and filters are looked up.
        for (const char* command : {"mnuOpenConversionJob", "mnuSaveConversionJobAs"}) {
            watchdog.Step(command);
            main.Commands().bAskToSaveZQWFileBeforeExit = false;
            QAction* action = frame.findChild<QAction*>(command);
            QVERIFY(action != nullptr);
            action->setEnabled(true);
            action->trigger();
        }
        watchdog.Step("a message box");
        main.ShowMessageBox(foundation::Translate("Do you want to update your changes?"),
                            foundation::Translate("Update Conversion Item"), foundation::BoxButtons::YesNoCancel,
                            foundation::BoxIcon::Question);

        // Every dialog, shown without a modal loop, over the main window as the program opens them
        // (its host translates what they look up).
        ui::OptionsMother& mother = main.frmMother;
        mother.SpecializedInputType = [] { return 1; };
        mother.settings.bOverrideImageSettings = true;
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows{
            {"frmOptions", [&] { return std::make_unique<ui::frmOptions>(mother, &frame); }},
            {"frmConversionOptions",
             [&] {
                 auto d = std::make_unique<ui::frmConversionOptions>(mother, &frame);
                 d->Setup();
                 return d;
             }},
            {"frmFenmoorAdvancedOptions",
             [&] { return std::make_unique<ui::frmFenmoorAdvancedOptions>(mother, &frame); }},
            {"frmQDLAdvancedOptions", [&] { return std::make_unique<ui::frmQDLAdvancedOptions>(mother, &frame); }},
            {"frmQDLPageDlg", [&] { return std::make_unique<ui::frmQDLPageDlg>(mother, &frame); }},
            {"frmQDLPDFOptions", [&] { return std::make_unique<ui::frmQDLPDFOptions>(mother, &frame); }},
            {"frmParagraph", [&] { return std::make_unique<ui::frmParagraph>(mother.formatting, 1, &frame); }},
            {"frmFont", [&] { return std::make_unique<ui::frmFont>(mother.formatting, &frame); }},
            {"frmAbout", [&] { return std::make_unique<ui::frmAbout>(ini, &frame); }},
            {"frmLanguage", [&] { return std::make_unique<ui::frmLanguage>(&frame); }},
            {"frmPromptWithDisableOption", [&] { return std::make_unique<ui::frmPromptWithDisableOption>(&frame); }},
            {"frmPleaseWait", [&] { return std::make_unique<ui::frmPleaseWait>(&frame); }},
            {"frmScheduler", [&] { return std::make_unique<ui::frmScheduler>(main, ini, &frame); }},
        };
        for (const auto& [name, make] : windows) {
            std::unique_ptr<QWidget> window = make();
            if (auto* dialog = qobject_cast<QDialog*>(window.get())) dialog->setModal(false);
            look(name, *window);
            // Each page of a tab strip, every box ticked, so that texts shown only then are read too.
            for (QTabWidget* strip : window->findChildren<QTabWidget*>()) {
                for (int page = 0; page < strip->count(); ++page) {
                    strip->setCurrentIndex(page);
                    for (QAbstractButton* box : strip->widget(page)->findChildren<QAbstractButton*>()) {
                        if (box->isCheckable() && qobject_cast<QRadioButton*>(box) == nullptr) box->setChecked(true);
                    }
                    look(name, *window);
                }
            }
            // Every box ticked outside the tab strips too, so that the controls a box enables are
            // read with the others.
            if (window->findChildren<QTabWidget*>().isEmpty()) {
                for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
                    const bool tick = box->isCheckable() && !box->isChecked() && box->isEnabled();
                    if (tick && qobject_cast<QRadioButton*>(box) == nullptr) box->click();
                }
                look(name, *window);
            }
            // The PDF options' warnings, each shown through the main window's host.
            if (auto* pdf = qobject_cast<ui::frmQDLPDFOptions*>(window.get())) {
                watchdog.Step("the PDF options' warnings");
                pdf->chkUserPassword->setChecked(true);
                pdf->txtUserPassword->clear();
                pdf->cmdOK->click();
            }
            window->close();
        }
        watchdog.Step("closing the main window");
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
        Settle();

        const std::string after = english ? std::string() : testsupport::ReadFile(file);
        const std::string learned = after.substr(std::min(shipped.size(), after.size()));
        // The whole lists go to stderr: a failure message is cut short, and whoever mends the file
        // needs every line.
        if (!learned.empty()) {
            std::fprintf(stderr, "texts looked up that the %s file lacks:\n%s", qPrintable(language), learned.c_str());
            QFAIL("the windows look up texts the language file lacks (listed above)");
        }
        if (!numbers.isEmpty()) {
            std::fprintf(stderr, "numbers shown without the decimal point of %s:\n%s\n", qPrintable(language),
                         qPrintable(numbers.join("\n")));
            QFAIL("numbers are shown in another language's way (listed above)");
        }
        if (!english && !qtEnglish.isEmpty()) {
            std::fprintf(stderr, "Qt's texts shown in English in %s:\n%s\n", qPrintable(language),
                         qPrintable(qtEnglish.join("\n")));
            QFAIL("the file dialogs show Qt's own texts in English (listed above)");
        }
        const QStringList uncovered = english ? QStringList() : shown.Uncovered();
        if (!uncovered.isEmpty()) {
            std::fprintf(stderr, "texts shown untranslated in %s:\n%s\n", qPrintable(language),
                         qPrintable(uncovered.join("\n")));
            QFAIL("the windows show texts the language file does not translate (listed above)");
        }
        if (!clashes.empty()) {
            std::fprintf(stderr, "keys that more than one control of a window answers in %s:\n%s\n",
                         qPrintable(language), qPrintable(QStringList(clashes.begin(), clashes.end()).join("\n")));
            QFAIL("windows have two controls on one Alt+letter (listed above)");
        }
    }
};

QTEST_MAIN(ShippedLanguagesTest)
#include "shipped_languages_test.moc"
