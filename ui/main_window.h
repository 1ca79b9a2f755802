#pragma once
// frmMain, the main window: the central widget of the frame window (frame_window.h). It owns the job
// grid and the log grid with their views, the menus, the toolbar, the two tab pages, the engine's
// session and run loop, the job commands and the main window's settings; it is the one host every
// layer below talks to (boxes, status panels, caption, pickers, the never-again notice, menus).
//
// Load (Load) runs in this order: the rasteriser is initialised, the job is untitled, the grids
// are set up, the settings read, the current row selected, the run state cleared, the hidden
// word-processing controls set up, the scheduler armed when its settings ask (windowed
// program only, hook), the editor refreshed (hook), the window translated and the recent job files
// put into the File menu. Unload asks about a changed job, lets Word go and saves the settings.
//
// The item editor is the window's own (main_window_editor.h): the Convert and Special panels sit in
// EditorHost() on the "Select Files/Folders" page, follow the job grid's rows, and open the image
// and search-and-replace option dialogs over frmMother; File > "Options" opens the program options,
// from which the formatting, page and PDF dialogs are reached through the image options. Windows
// built elsewhere reach in through MainWindowHooks (the scheduler, another options window);
// SetItemEditor replaces the editor the commands and the load use.
//
// In command-line mode nothing is shown and no box waits for a person: boxes go to stderr and
// answer as foundation::HeadlessHost documents; settings and recent lists are neither read for
// the window nor written.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "engine/engine_session.h"
#include "engine/pdf_to_image.h"
#include "engine/run_loop.h"
#include "engine/text_control_wrapper.h"
#include "engine/workbench.h"
#include "foundation/main_settings.h"
#include "foundation/mru.h"
#include "jobs/job_commands.h"
#include "jobs/job_grid.h"
#include "jobs/job_ui.h"
#include "ui/command_state.h"
#include "ui/formatting_state.h"
#include "ui/options_mother.h"
#include "widgets/widget_host.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;

namespace ui {

class DialogEditorPickers;
class frmScheduler;
class EditorPickers;
class GridTableModel;
class MainWindowItemEditor;
class frmMain;

// The status line of a scheduled run skipped because the job shown holds unsaved work (the job
// file's path follows).
inline constexpr char kScheduledRunSkippedForUnsavedJob[] =
    "The scheduled job did not run because the job shown has changes that are not saved";

// Addresses the Help menu opens.
inline constexpr char sProductUpdatesAddress[] = "https://www.brimwell.example/loomfold/updates";
inline constexpr char sProductHomePageAddress[] = "https://www.brimwell.example/loomfold";
inline constexpr char sMakerHomePageAddress[] = "https://www.brimwell.example";

// What other windows plug into the main window. The window starts with its own scheduler window
// frmSched behind every member; SetHooks replaces them all. A member left empty does nothing (the
// scheduler then counts as never armed).
struct MainWindowHooks {
    // File > "Options" in place of the window's own frmOptions over frmMother.
    std::function<void(frmMain&)> showOptions;
    // Conversion > "Schedule a Conversion Job": ShowScheduler.
    std::function<void(frmMain&)> showScheduler;
    // Load step 11 when bPersistRunning is set (windowed program only): arm the scheduler.
    std::function<void(frmMain&)> armScheduler;
    // The scheduler's timer runs (bSchedularEnabled), and stopping it (Pause while armed).
    std::function<bool()> schedulerArmed;
    std::function<void()> stopScheduler;
    // The scheduler window's own unload (its recent list and settings), first of the close steps.
    std::function<void()> unloadScheduler;
};

// The item editor's side that the main window calls; the editor panels implement it. Without one,
// items are built empty and validated by the job rules alone.
class MainWindowEditor : public jobs::JobItemEditor {
public:
    // Loads the job grid's current row into the panels (EnterCell).
    virtual void EnterJobGridCell() = 0;
    // Stores the edited item into the current row (ConversionJobUpdate); True when stored.
    virtual bool ConversionJobUpdate() = 0;
    // Shows the Convert or Special panel for sActionToDo (RefreshConvertOptionsGUI).
    virtual void RefreshConvertOptionsGUI() = 0;
    // Adds the panels' texts to their recent lists (UpdateMRUs).
    virtual void UpdateMRUs() = 0;
    // Before the settings are saved at the close: the texts the panels show become the newest of
    // their recent lists (ItemEditor::KeepShownItemsNewest).
    virtual void KeepShownItemsNewest() {}
    // Load step 12: the Special panel's file-type click handling.
    virtual void cbFileTypeOriginalSpecialized_Click() = 0;
    // The panels' controls as the settings store reads and writes them; nullptr keeps them in the
    // window's own store.
    virtual foundation::MainSettingsEditor* SettingsControls() { return nullptr; }
    // Loads the job grid's current row when it is an item the editor does not show; the window
    // asks whenever the command state is refreshed, so no way of making a row current leaves the
    // editor on another row's item.
    virtual void ShowCurrentRow() {}
    // The current row has just been added from the editor: it is the item the editor shows.
    virtual void AdoptCurrentRow() {}
    // The user moves the job grid to row: True when the editor took the move, offering the edit to
    // the row left before the row entered is loaded (the row left stays current when the user keeps
    // the edit there); False leaves the move to the window.
    virtual bool ChangeJobGridRow(long row) {
        (void)row;
        return false;
    }
};

// The hidden Word control Quillfast1 as the window hosts it: the engine's face of it, and its
// TestSaveAsPDF for the program options (app/quillfast1.h makes the program's own).
struct HostedWordControl {
    std::unique_ptr<engine::WordControl> control;
    std::function<std::int32_t()> TestSaveAsPDF;
};

struct MainWindowOptions {
    std::string sIniFile;           // the settings INI
    bool bCommandLineMode = false;  // a command line or the automation service drives the program
    // The Open dialog and folder browser of the item editor's panels; nullptr: the real dialogs.
    // A given one must outlive the window.
    EditorPickers* editorPickers = nullptr;
    // Makes Quillfast1 as the window is created; empty: no Word control (the engine answers as a
    // machine without Word, the options' Word test fails).
    std::function<HostedWordControl()> createQuillfast1;
};

// The window implements the one window interface (engine::RunLoopWindow) over the Qt host
// (WidgetHost, its foundation::Host part); what the settings store reads and writes of its
// controls is a part of its own (SettingsControls).
class frmMain : public QWidget, public WidgetHost, public engine::RunLoopWindow {
    Q_OBJECT

public:
    explicit frmMain(const MainWindowOptions& options, QWidget* parent = nullptr);
    ~frmMain() override;

    // The load steps; the frame runs them once as it is made. Editor and hooks set before Load
    // take part in it.
    void Load();
    // Before the close, outside command-line mode: an edit still in the editor is offered to its
    // row ("Update Conversion Item"), then a changed job is offered a save. False when the close
    // must not go on: Cancel in the first, or a save that did not happen after Yes.
    bool QueryUnload();
    // Whether a person is there to answer the pending-edit question.
    enum class PendingEditAsk { ThePerson, NobodyThere };
    // The one guard of the editor's content: every command that replaces or reloads what the
    // editor shows asks here first (New, Open, a recent job, a job named at the start, a row change
    // by click, key or context menu, Begin, Rewind, the scheduler's run, the close). An edit still in the
    // editor is offered to its row ("Update Conversion Item", Yes / No / Cancel). True when the
    // command may go on: the edit stored, let go, or none pending. False when it must not: Cancel,
    // an update that was refused, or an edit with nobody there to ask. During a run the editor
    // takes no edits (Add, Update, New and Open wait for its end), so its end has none to drop.
    bool OfferPendingEdit(PendingEditAsk ask = PendingEditAsk::ThePerson);
    // The close steps of the main window: the scheduler window unloaded (hook), Word released, the
    // settings and recent lists saved. The frame asks QueryUnload first.
    void Unload();

    void SetHooks(MainWindowHooks hooks) { hooks_ = std::move(hooks); }
    // The window makes its own item editor (ItemEditorPanels); another one replaces it for the
    // commands and the load.
    void SetItemEditor(MainWindowEditor* editor) { editor_ = editor; }
    // The window's own item editor: the Convert and Special panels in EditorHost().
    MainWindowItemEditor& ItemEditorPanels() { return *itemEditor_; }
    // The Word control the engine drives (Quillfast1); nullptr: a machine without Word. The one
    // MainWindowOptions::createQuillfast1 made is set at creation; another one replaces it for
    // the engine only (the options dialog's TestSaveAsPDF keeps asking the window's own).
    void SetWordControl(engine::WordControl* word) { workbench.session.Quillfast1 = word; }
    // The frame's picture beside the progress panel (panel 6).
    void AttachProgressPicture(QLabel* picture) { progressPicture_ = picture; }
    // The container on page "Select Files/Folders" that holds the Convert and Special panels.
    QWidget* EditorHost() const { return editorHost_; }

    // ---- program state ----
    const std::string& sIniFile() const { return options_.sIniFile; }
    // The run state, built once (engine/workbench.h): settings, grids, hosted controls, session, run loop.
    engine::Workbench workbench{*this};
    bool bCurrentActionItemDirtyFlag = false;
    foundation::clsMRU mruFileOpen;
    // The formatting the option dialogs edit (the hidden output control's paragraph and font), and
    // what those dialogs reach of this window as their frmMother.
    FormattingState formatting;
    OptionsMother frmMother{workbench.settings, *this, formatting, bCurrentActionItemDirtyFlag};
    jobs::ConversionJobCommands& Commands() { return *commands_; }

    // ---- commands ----
    // Starts a run exactly as "Begin" does.
    void StartConversionJob();
    // "Rewind" (F4, the toolbar, Conversion menu): clears the pass marks and makes row 1 current,
    // which the editor then shows, so an edit still in the editor is offered first.
    void RewindJob();
    // File > "&New Conversion Job" and "&Open Conversion Job" (path "" asks for the file): a job
    // that replaces the one shown takes the finished run's progress text with it.
    void NewJob();
    void OpenJob(const std::string& path);
    // A job chosen while a run was going on (File > Open, a recent job) is loaded once the run has
    // returned, as the Open would have loaded it: the run's last marks and log rows stay with the
    // job that ran.
    void OpenJobChosenDuringRun();
    // Conversion > "Schedule a Conversion Job": the scheduler window, modal; once it is closed the
    // commands follow the schedule, and with none armed the caption is the program's title again.
    void ShowScheduler();
    // The tab strip's selection by number (1 "Select Files/Folders", 2 "Log"), as a click on it.
    void SelectTab(int tab);
    int SelectedTab() const;
    // The action choice (rbActionToDo): 0 "(&C)onvert Files", else "(&S)pecial Processing on Files".
    void rbActionToDo_Click(int index);
    // The snapshot UpdateMenuToolbar works from.
    CommandStateSnapshot CommandSnapshot() const;

    // ---- widgets (named as the program knows them) ----
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuConversion = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuPopup = nullptr;
    QMenu* mnuOpenDropDown = nullptr;
    QAction* mnuMRU = nullptr;  // element 0, the hidden template of the recent files
    QToolBar* tbMain = nullptr;
    QTabWidget* ts = nullptr;
    // The action choice and the editor on the page "Select Files/Folders": they scroll where the
    // frame is too short to show them whole above the job grid's rows (a small screen at a large
    // scale).
    QScrollArea* editorScroll = nullptr;
    QTableView* fgToDoView = nullptr;
    QTableView* fgLogView = nullptr;
    GridTableModel* fgToDoModel = nullptr;
    GridTableModel* fgLogModel = nullptr;
    QRadioButton* rbActionToDo[2] = {nullptr, nullptr};
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdPause = nullptr;
    QTimer Timer1;
    CommandWidgets commands;  // every action UpdateMenuToolbar reaches, by name

    // ---- foundation::Host ----
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override;
    bool HasPerson() const override { return !options_.bCommandLineMode; }
    void SetStatusPanelText(foundation::StatusPanelIndex panel, const std::string& text) override {
        WidgetHost::SetStatusPanelText(panel, text);
    }

    // ---- jobs::JobWindow ----
    void SetCaption(const std::string& caption) override {
        jobCaption_ = caption;
        SetFrameCaption(caption);
    }
    void ClearStatusPanelPicture(foundation::StatusPanelIndex panel) override;
    void UpdateMenuToolbar() override;
    void FillRecentJobMenu() override;
    void ConversionJobPause() override { workbench.loop.ConversionJobPause(); }
    bool bRunInProgress() const override { return workbench.loop.bRunInProgress(); }
    bool IsCommandLineMode() const override { return options_.bCommandLineMode; }
    void FocusJobGrid() override;
    void SelectFirstEditorTab() override { SelectTab(1); }
    void EnterJobGridCell() override;
    void ClearCurrentActionItemDirty() override { bCurrentActionItemDirtyFlag = false; }
    void UpdateMRUs() override;
    jobs::PromptWithDisableOptionAnswer PromptWithDisableOption(const std::string& caption,
                                                                const std::string& notice) override;
    std::string PickFile(const std::string& title, const std::string& filter, int& filterIndex) override;
    std::string PickFileInFolder(const std::string& title, const std::string& filter, int& filterIndex,
                                 const std::string& path) override;

    // ---- engine::RunLoopWindow ----
    void Beep() override;
    void SetScheduleCaption(const std::string& caption) override {
        SetFrameCaption(caption.empty() ? jobCaption_ : caption);
    }
    bool bPauseEnabled() const override;
    bool bMainWindowVisible() const override;
    void SetProgressPicture(int image) override;
    void SetProgressPanelEnabled(bool enabled) override;
    void SetTimer1Enabled(bool enabled) override;
    bool bFrameMinimised() const override;
    void FlashTaskbarButton() override;
    bool IsSchedulerArmed() const override;
    void StopScheduler() override;
    bool bCurrentActionItemDirty() const override { return bCurrentActionItemDirtyFlag; }
    bool ConversionJobUpdate() override;
    bool AddFileToConvertGUI() override;
    bool OpenJobFileUnattended(const std::string& path) override;

    // The item editor's refresh for the current input, action and process; nothing without one.
    void RefreshConvertOptionsGUI();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    // File > "E&xit": the frame closes.
    void exitRequested();
    // A run ended (Begin, or the scheduler's run, returned).
    void runEnded();

private:
    class DefaultEditor;
    class SettingsControls;
    void BuildMenus();
    void BuildToolbar();
    void BuildPages();
    QTableView* MakeGridView(GridTableModel* model, const char* name);
    void FollowGridCurrent(QTableView* view, jobs::Grid& grid);
    void LayOutColumns(QTableView* view, jobs::Grid& grid);
    void OpenAddress(const char* address);
    void ClearFinishedRun();
    // After an Open (opened: the job was loaded; before: the job's file before it): a job that
    // replaced the one shown takes the finished run with it; the commands follow.
    void FollowOpen(bool opened, const std::string& before);
    void SetTabOrder();
    // The tab "Select Files/Folders" selected (or clicked again).
    void EnterEditorPage();

    MainWindowOptions options_;
    MainWindowHooks hooks_;
    MainWindowEditor* editor_ = nullptr;
    std::unique_ptr<DefaultEditor> defaultEditor_;
    std::unique_ptr<SettingsControls> settingsControls_;
    std::unique_ptr<DialogEditorPickers> dialogPickers_;
    std::unique_ptr<MainWindowItemEditor> itemEditor_;
    // The scheduler window, made hidden at load (a child of this window).
    frmScheduler* frmSched_ = nullptr;
    // The caption the job gave the frame (its file's name, "*" untitled); a schedule's countdown
    // shows over it only while the schedule is armed.
    std::string jobCaption_ = kProgramTitle;
    std::unique_ptr<jobs::ConversionJobCommands> commands_;
    QWidget* editorHost_ = nullptr;
    QPointer<QLabel> progressPicture_;
    bool syncingView_ = false;
    // An Add in progress: the row it makes is the editor's own item, not one to load.
    bool adding_ = false;
    bool loaded_ = false;
};

}  // namespace ui
