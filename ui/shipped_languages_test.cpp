// Every language file the program ships covers every text its windows show. Each window and dialog
// is opened with the file loaded, and two faults are caught: a text the windows look up that the
// file lacks (the translator appends it to the file, so the copy grows), and a text a window shows
// in English although the file translates it (it was set without going through the translator).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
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
#include "testsupport/options_mother.h"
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

// Reads every modal window that comes up (a message box, a dialog run with exec()) and closes it,
// so no step can wait in a modal loop.
class ModalCloser {
public:
    explicit ModalCloser(ShownTexts& texts) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [&texts] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            texts.Window(modal);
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
        const std::string file = foundation::sLanguageFilePath;
        const std::string shipped = testsupport::ReadFile(file);

        Watchdog watchdog;
        ShownTexts shown;
        ModalCloser closer(shown);
        const auto look = [&](const char* step, QWidget& window, bool withTitle = true) {
            watchdog.Step(step);
            window.show();
            Settle();
            shown.Window(&window, withTitle);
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
        watchdog.Step("a message box");
        main.ShowMessageBox(foundation::Translate("Do you want to update your changes?"),
                            foundation::Translate("Update Conversion Item"), foundation::BoxButtons::YesNoCancel,
                            foundation::BoxIcon::Question);

        // Every dialog, shown without a modal loop.
        testsupport::OptionsMotherFixture f;
        f.mother.SpecializedInputType = [] { return 1; };
        f.settings.bOverrideImageSettings = true;
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows{
            {"frmOptions", [&] { return std::make_unique<ui::frmOptions>(f.mother, &frame); }},
            {"frmConversionOptions",
             [&] {
                 auto d = std::make_unique<ui::frmConversionOptions>(f.mother, &frame);
                 d->Setup();
                 return d;
             }},
            {"frmFenmoorAdvancedOptions",
             [&] { return std::make_unique<ui::frmFenmoorAdvancedOptions>(f.mother, &frame); }},
            {"frmQDLAdvancedOptions", [&] { return std::make_unique<ui::frmQDLAdvancedOptions>(f.mother, &frame); }},
            {"frmQDLPageDlg", [&] { return std::make_unique<ui::frmQDLPageDlg>(f.mother, &frame); }},
            {"frmQDLPDFOptions", [&] { return std::make_unique<ui::frmQDLPDFOptions>(f.mother, &frame); }},
            {"frmParagraph", [&] { return std::make_unique<ui::frmParagraph>(f.formatting, 1, &frame); }},
            {"frmFont", [&] { return std::make_unique<ui::frmFont>(f.formatting, &frame); }},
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
            window->close();
        }
        watchdog.Step("closing the main window");
        main.Commands().bAskToSaveZQWFileBeforeExit = false;
        frame.close();
        Settle();

        const std::string after = testsupport::ReadFile(file);
        const std::string learned = after.substr(std::min(shipped.size(), after.size()));
        // The whole lists go to stderr: a failure message is cut short, and whoever mends the file
        // needs every line.
        if (!learned.empty()) {
            std::fprintf(stderr, "texts looked up that the %s file lacks:\n%s", qPrintable(language), learned.c_str());
            QFAIL("the windows look up texts the language file lacks (listed above)");
        }
        const QStringList uncovered = shown.Uncovered();
        if (!uncovered.isEmpty()) {
            std::fprintf(stderr, "texts shown untranslated in %s:\n%s\n", qPrintable(language),
                         qPrintable(uncovered.join("\n")));
            QFAIL("the windows show texts the language file does not translate (listed above)");
        }
    }
};

QTEST_MAIN(ShippedLanguagesTest)
#include "shipped_languages_test.moc"
