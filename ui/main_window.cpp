#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <iostream>
#include <map>

#include "foundation/help_file.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "jobs/type_catalogues.h"
#include "jobs/validation.h"
#include "platform/pdfraster/pdfraster.h"
#include "ui/about_box.h"
#include "ui/grid_table_model.h"
#include "ui/main_window_editor.h"
#include "ui/options_dialog.h"
#include "ui/prompt_with_disable_option.h"
#include "ui/scheduler_window.h"
#include "widgets/form_helpers.h"
#include "widgets/pickers.h"
#include "widgets/translate_form.h"

namespace ui {

// The item editor the job commands see: the editor panels once they are plugged in, else an
// empty item checked by the job rules alone.
class frmMain::DefaultEditor : public jobs::JobItemEditor {
public:
    explicit DefaultEditor(frmMain& window) : window_(window) {}

    void GetConversionOptionsFromGUI(jobs::clsConversionOptions& item) override {
        if (window_.editor_) window_.editor_->GetConversionOptionsFromGUI(item);
    }
    long ValidateConversionOptions(jobs::clsConversionOptions& item) override {
        if (window_.editor_) return window_.editor_->ValidateConversionOptions(item);
        return jobs::ValidateConversionOptions(item, {window_.workbench.settings, nullptr, false});
    }
    bool ReportValidationErrorGUI(jobs::clsConversionOptions& item) override {
        if (window_.editor_) return window_.editor_->ReportValidationErrorGUI(item);
        return jobs::ReportValidationErrorGUI({window_.workbench.settings, nullptr, false}, window_, item);
    }

private:
    frmMain& window_;
};

// The window's controls as the settings store reads and writes them: the editor panels' own when
// the editor keeps them, else a store of the window's, so what was read is written back unchanged;
// the grids' column widths; the window's refresh, ignore flag and Begin command.
class frmMain::SettingsControls : public foundation::MainSettingsEditor {
public:
    explicit SettingsControls(frmMain& window) : window_(window) {}

    int ListIndex(foundation::SettingsCombo combo) const override {
        if (auto* e = EditorControls()) return e->ListIndex(combo);
        const auto found = listIndexes_.find(combo);
        return found == listIndexes_.end() ? -1 : found->second;
    }
    int ListCount(foundation::SettingsCombo combo) const override {
        if (auto* e = EditorControls()) return e->ListCount(combo);
        // Without the panels any stored index is kept as it is, to be written back unchanged.
        return 1000;
    }
    void SetListIndex(foundation::SettingsCombo combo, int index) override {
        if (auto* e = EditorControls()) return e->SetListIndex(combo, index);
        listIndexes_[combo] = index;
    }
    int CheckBoxValue(foundation::SettingsCheckBox box) const override {
        if (auto* e = EditorControls()) return e->CheckBoxValue(box);
        const auto found = checkBoxes_.find(box);
        return found == checkBoxes_.end() ? 0 : found->second;
    }
    void SetCheckBoxValue(foundation::SettingsCheckBox box, int value) override {
        if (auto* e = EditorControls()) return e->SetCheckBoxValue(box, value);
        checkBoxes_[box] = value;
        window_.workbench.session.SetAppendCheckBox(box, value);
    }
    std::string WaitTimeText() const override {
        if (auto* e = EditorControls()) return e->WaitTimeText();
        return waitTime_;
    }
    void SetWaitTimeText(const std::string& text) override {
        if (auto* e = EditorControls()) return e->SetWaitTimeText(text);
        waitTime_ = text;
    }
    long ColumnWidth(foundation::SettingsGrid grid, int column) const override { return Grid(grid).ColWidth(column); }
    void SetColumnWidth(foundation::SettingsGrid grid, int column, long twips) override {
        Grid(grid).SetColWidth(column, twips);
    }
    void ShowRecentList(foundation::RecentList which, const foundation::clsMRU& list) override {
        if (auto* e = EditorControls()) e->ShowRecentList(which, list);
    }
    void RefreshConvertOptionsGUI() override { window_.RefreshConvertOptionsGUI(); }
    void SetIgnoreControlEvents(bool ignore) override { window_.workbench.bIgnoreControlEvents = ignore; }
    void EnableBeginConversionJob() override {
        window_.commands.mnuBeginConversionJob->setEnabled(true);
        window_.commands.keyConvert->setEnabled(true);
    }
    void MaximizeWindow() override {}

private:
    foundation::MainSettingsEditor* EditorControls() const {
        return window_.editor_ ? window_.editor_->SettingsControls() : nullptr;
    }
    jobs::Grid& Grid(foundation::SettingsGrid grid) const {
        return grid == foundation::SettingsGrid::fgToDo ? window_.workbench.fgToDo : window_.workbench.fgLog;
    }

    frmMain& window_;
    std::map<foundation::SettingsCombo, int> listIndexes_;
    std::map<foundation::SettingsCheckBox, int> checkBoxes_;
    std::string waitTime_;
};

namespace {

QAction* NamedAction(QObject* owner, const char* name, const QString& caption) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    return action;
}

// The progress panel's finished-run picture (9), its blinking alternate (10) and the picture of a
// run that ended with failed rows (11), drawn here.
QPixmap ProgressPicture(int image) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    if (image == 9 || image == 11) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(image == 9 ? QColor(0, 150, 0) : QColor(200, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(1, 1, 14, 14));
        painter.setPen(QPen(Qt::white, 2));
        if (image == 9) {
            painter.drawLine(4, 8, 7, 11);
            painter.drawLine(7, 11, 12, 5);
        } else {
            painter.drawLine(5, 5, 11, 11);
            painter.drawLine(11, 5, 5, 11);
        }
    }
    return picture;
}

// Asks for the height that shows the editor whole and never takes more: the job grid below gets
// the rest. (A plain scroll area caps its wish at a few dozen lines of text and pads what it gets.)
class EditorScrollArea : public QScrollArea {
public:
    QSize sizeHint() const override {
        QSize wanted = widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
        if (verticalScrollBar()->isVisible()) wanted.rwidth() += verticalScrollBar()->width();
        return wanted;
    }
};

// The width a column needs to show its heading whole, as the header draws it: in the heading's own
// (bold) font, which the header's font would measure short.
int HeadingWidth(const QHeaderView& header, int col) { return header.sectionSizeHint(col); }

// The width the task numbers need to show whole ("1000", not "1..."): the last task's number (the row
// above the placeholder) is the widest, with the margins a cell's text gets on either side.
int NumberColumnWidth(const QTableView& view, const jobs::Grid& grid) {
    if (grid.Rows() < 3) return 0;
    const QString widest = QString::fromStdString(grid.TextMatrix(grid.Rows() - 2, jobs::TaskColumnNumber));
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return view.fontMetrics().horizontalAdvance(widest) + 2 * margin + 1;
}

}  // namespace

frmMain::frmMain(const MainWindowOptions& options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      defaultEditor_(std::make_unique<DefaultEditor>(*this)),
      settingsControls_(std::make_unique<SettingsControls>(*this)) {
    setObjectName("frmMain");
    setWindowTitle("Command Line able.");
    workbench.SetModes(options_.bCommandLineMode, false);
    frmMother.UpdateMenuToolbar = [this] { UpdateMenuToolbar(); };
    // Asking Word starts an office: only a choice that needs the answer waits for it.
    frmMother.bWordVersionAtLeast2007 = [this] { return workbench.loop.bWordVersionAtLeast2007(); };
    if (options_.createQuillfast1) {
        HostedWordControl word = options_.createQuillfast1();
        frmMother.TestSaveAsPDF = std::move(word.TestSaveAsPDF);
        workbench.HostQuillfast1(std::move(word.control));
    }
    frmMother.SetImageFileQuality = [this](std::int32_t quality) {
        workbench.pdfToImage.ImageFile1().SetQuality(quality);
    };
    commands_ = std::make_unique<jobs::ConversionJobCommands>(
        jobs::ConversionJobCommands::Parts{workbench.fgToDo, workbench.fgLog, *this, *defaultEditor_, mruFileOpen});

    fgToDoModel = new GridTableModel(workbench.fgToDo, this);
    fgLogModel = new GridTableModel(workbench.fgLog, this);
    BuildMenus();
    BuildToolbar();
    BuildPages();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbMain);
    layout->addWidget(ts, 1);

    // The scheduler window's side of the load, the menu entry, the pause and the close.
    hooks_.armScheduler = [this](frmMain&) {
        if (!frmSched_) return;
        frmSched_->SetUpScheduler(options_.sIniFile);
        frmSched_->cmdStartTimer_Click();
    };
    hooks_.showScheduler = [this](frmMain&) {
        if (!frmSched_) return;
        frmSched_->SetUpScheduler(options_.sIniFile);
        frmSched_->exec();
    };
    hooks_.schedulerArmed = [this] { return frmSched_ && frmSched_->IsSchedulerArmed(); };
    hooks_.stopScheduler = [this] {
        if (!frmSched_) return;
        frmSched_->DisableTimer1();
        frmSched_->ResetSchedulerForm();
    };
    hooks_.unloadScheduler = [this] {
        if (frmSched_) frmSched_->Form_Unload();
    };

    // The panels exist before the load steps: the load fills their lists and reads their settings.
    if (!options_.editorPickers) dialogPickers_ = std::make_unique<DialogEditorPickers>();
    itemEditor_ = std::make_unique<MainWindowItemEditor>(
        *this, options_.editorPickers ? *options_.editorPickers : *dialogPickers_);
    editor_ = itemEditor_.get();

    // A job chosen while the run went on is loaded after the handler that ran it has returned.
    connect(this, &frmMain::runEnded, this, &frmMain::OpenJobChosenDuringRun, Qt::QueuedConnection);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { workbench.loop.Timer1_Timer(); });

    // Ctrl+Tab and Ctrl+Shift+Tab move between the tabs with wrap-around, whichever control has
    // the focus (the grids leave Tab to the window, see MakeGridView).
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { SelectTab(SelectedTab() % ts->count() + 1); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this,
            [this] { SelectTab((SelectedTab() + ts->count() - 2) % ts->count() + 1); });
}

frmMain::~frmMain() {
    editor_ = nullptr;
    itemEditor_.reset();
    workbench.session.Quillfast1 = nullptr;
    fgToDoView->setModel(nullptr);
    fgLogView->setModel(nullptr);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The text controls park a failed control's left edge at the window's inner width.
    workbench.textControls.ScaleWidth = static_cast<std::int32_t>(PixelsToTwips(width()));
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == fgToDoView->viewport()) {
            LayOutColumns(fgToDoView, workbench.fgToDo);
            // A grid made smaller keeps its current row in sight.
            fgToDoView->scrollTo(fgToDoView->currentIndex());
        }
        if (watched == fgLogView->viewport()) LayOutColumns(fgLogView, workbench.fgLog);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- building --------------------------------------------------------------------------------------

void frmMain::BuildMenus() {
    menuBar = new QMenuBar(this);
    menuBar->setObjectName("menuBar");
    QStyle* style = QApplication::style();

    mnuFile = menuBar->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                      std::function<void()> run) {
        QAction* action = NamedAction(this, name, caption);
        if (!keys.isEmpty()) action->setShortcut(keys);
        // Shortcuts work wherever the focus is inside the frame.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        menu->addAction(action);
        addAction(action);
        return action;
    };
    commands.mnuNewConversionJob =
        add(mnuFile, "mnuNewConversionJob", "&New Conversion Job", QKeySequence("Ctrl+N"), [this] { NewJob(); });
    add(mnuFile, "mnuOpenConversionJob", "&Open Conversion Job", QKeySequence("Ctrl+O"), [this] { OpenJob(""); });
    commands.mnuSaveConversionJob =
        add(mnuFile, "mnuSaveConversionJob", "Save Conversion Job", QKeySequence("Ctrl+S"), [this] {
            commands_->ConversionJobSave();
            UpdateMenuToolbar();
        });
    commands.mnuSaveConversionJobAs = add(mnuFile, "mnuSaveConversionJobAs", "Save Conversion Job &As..", {}, [this] {
        commands_->ConversionJobSaveAs();
        UpdateMenuToolbar();
    });
    commands.mnuSaveLogAsConversionJob =
        add(mnuFile, "mnuSaveLogAsConversionJob", "Save &Log as a Conversion Job", {}, [this] {
            commands_->ConversionJobSaveLogAs();
            UpdateMenuToolbar();
        });
    for (QAction* offAtDesign :
         {commands.mnuSaveConversionJob, commands.mnuSaveConversionJobAs, commands.mnuSaveLogAsConversionJob})
        offAtDesign->setEnabled(false);
    mnuFile->addSeparator();
    add(mnuFile, "mnuLanguage", "Lan&guage", {}, [] { foundation::ChooseLanguage(true); });
    add(mnuFile, "mnuVelmoraOptions", "Options", {}, [this] {
        if (hooks_.showOptions) {
            hooks_.showOptions(*this);
        } else {
            ShowProgramOptions(frmMother, this);
        }
        // A changed conversion method or option can change what may run.
        UpdateMenuToolbar();
    });
    mnuFile->addSeparator();
    mnuMRU = NamedAction(this, "mnuMRU", "");
    mnuMRU->setVisible(false);
    mnuFile->addAction(mnuMRU);
    connect(mnuFile, &QMenu::triggered, this, [this](QAction* chosen) {
        const QVariant index = chosen->property("Index");
        if (chosen->parent() == mnuMRU && index.isValid()) {
            if (!OfferPendingEdit()) return;
            const std::string before = commands_->sConversionJobFile;
            commands_->mnuMRU_Click(index.toInt());
            FollowOpen(false, before);
        }
    });
    mnuFile->addSeparator();
    add(mnuFile, "mnuExit", "E&xit", {}, [this] { emit exitRequested(); });

    mnuConversion = menuBar->addMenu("C&onversion");
    mnuConversion->setObjectName("mnuConversion");
    commands.mnuAddConversionJob =
        add(mnuConversion, "mnuAddConversionJob", "&Add Conversion Job", {}, [this] { cmdAdd->click(); });
    commands.mnuRemoveConversionJob =
        add(mnuConversion, "mnuRemoveConversionJob", "&Delete Conversion Job", {}, [this] { cmdRemove->click(); });
    commands.mnuUpdateConversionJob =
        add(mnuConversion, "mnuUpdateConversionJob", "&Update Conversion Job", {}, [this] { ConversionJobUpdate(); });
    QMenu* moves = mnuConversion->addMenu("&Move Conversion Task");
    moves->setObjectName("mnuMoveConversionTask");
    commands.mnuMoveConversionTask = moves->menuAction();
    commands.mnuMoveConversionTask->setObjectName("mnuMoveConversionTask");
    auto move = [this](jobs::JobRowMove how) {
        return [this, how] {
            commands_->MoveJobRow(how);
            UpdateMenuToolbar();
        };
    };
    commands.mnuMoveUp = add(moves, "mnuMoveUp", "Move Up (Ctrl+U)", {}, move(jobs::JobRowMove::Up));
    commands.mnuMoveDown = add(moves, "mnuMoveDown", "Move Down (Ctrl+D)", {}, move(jobs::JobRowMove::Down));
    commands.mnuMoveFirst = add(moves, "mnuMoveFirst", "Move to First", {}, move(jobs::JobRowMove::First));
    commands.mnuMoveLast = add(moves, "mnuMoveLast", "Move To Last", {}, move(jobs::JobRowMove::Last));
    mnuConversion->addSeparator();
    commands.mnuBeginConversionJob = add(mnuConversion, "mnuBeginConversionJob", "&Begin Conversion Job",
                                         QKeySequence(Qt::Key_F5), [this] { StartConversionJob(); });
    commands.mnuPause = add(mnuConversion, "mnuPause", "&Pause Conversion Job", QKeySequence(Qt::Key_F9),
                            [this] { ConversionJobPause(); });
    commands.mnuRewindConversionJob = add(mnuConversion, "mnuRewindConversionJob", "&Rewind Conversion Job",
                                          QKeySequence(Qt::Key_F4), [this] { RewindJob(); });
    add(mnuConversion, "mnuScheduleConversionJob", "Schedule a Conversion Job", QKeySequence(Qt::Key_F8),
        [this] { ShowScheduler(); });

    mnuHelp = menuBar->addMenu("&Help");
    mnuHelp->setObjectName("mnuHelp");
    add(mnuHelp, "mnuLaunchHelpFile", "&Help File", QKeySequence(Qt::Key_F1),
        [] { foundation::ShowHelp(0, foundation::HelpContextContents, 1, ""); });
    add(mnuHelp, "mnuAbout", "&About", {}, [this] {
        frmAbout about(options_.sIniFile, this);
        about.exec();
    });
    add(mnuHelp, "mnuHelpProductUpdates", "Product &Updates", {}, [this] { OpenAddress(sProductUpdatesAddress); });
    mnuHelp->addSeparator();
    add(mnuHelp, "cmdHelpCommandLine", "Using the &Command Line", {},
        [] { foundation::ShowHelp(0, foundation::HelpContextCommandLine, 1, foundation::sCommandLineHelpAddress); });
    add(mnuHelp, "mnuHelpOnLine", "Web Help (Most up to date)", {},
        [this] { OpenAddress(foundation::sOnlineHelpAddress.c_str()); });
    mnuHelp->addSeparator();
    add(mnuHelp, "mnuHelpProductHomePage", "Product Home &Page", {}, [this] { OpenAddress(sProductHomePageAddress); });
    add(mnuHelp, "mnuBrimwellHomePage", "&Brimwell Home Page", {}, [this] { OpenAddress(sMakerHomePageAddress); });

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName("mnuPopup");
    commands.mnuPopupMoveUp = add(mnuPopup, "mnuPopupMoveUp", "Move Up (Ctrl+U)", {}, move(jobs::JobRowMove::Up));
    commands.mnuPopupMoveDown =
        add(mnuPopup, "mnuPopupMoveDown", "Move Down (Ctrl+D)", {}, move(jobs::JobRowMove::Down));
    commands.mnuPopupMoveFirst = add(mnuPopup, "mnuPopupMoveFirst", "Move to First", {}, move(jobs::JobRowMove::First));
    commands.mnuPopupMoveLast = add(mnuPopup, "mnuPopupMoveLast", "Move To Last", {}, move(jobs::JobRowMove::Last));
    mnuPopup->addSeparator();
    commands.mnuPopupDelete = add(mnuPopup, "mnuPopupDelete", "&Delete", {}, [this] { cmdRemove->click(); });
    (void)style;
}

void frmMain::BuildToolbar() {
    tbMain = new QToolBar(this);
    tbMain->setObjectName("tbMain");
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMain->setMovable(false);
    QStyle* style = QApplication::style();
    auto button = [this, style](const char* key, const QString& caption, const QString& tip,
                                QStyle::StandardPixmap icon, std::function<void()> run) {
        QAction* action = NamedAction(this, key, caption);
        action->setIcon(style->standardIcon(icon));
        action->setToolTip(tip.isEmpty() ? QString(caption).remove('&') : tip);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        tbMain->addAction(action);
        return action;
    };
    commands.keyNew = button("keyNew", "New", "Create a new conversion job", QStyle::SP_FileIcon, [this] { NewJob(); });
    commands.keyOpen = button("keyOpen", "Open", "", QStyle::SP_DialogOpenButton, [this] { OpenJob(""); });
    mnuOpenDropDown = new QMenu(this);
    mnuOpenDropDown->setObjectName("mnuOpenDropDown");
    auto entry = [this](const char* key, const QString& text, std::function<void()> run) {
        QAction* action = NamedAction(this, key, text);
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
            run();
            UpdateMenuToolbar();
        });
        mnuOpenDropDown->addAction(action);
        return action;
    };
    commands.KeySave = entry("KeySave", "Save Conversion Job", [this] { commands_->ConversionJobSave(); });
    commands.KeySaveAs = entry("KeySaveAs", "Save Conversion Job As..", [this] { commands_->ConversionJobSaveAs(); });
    entry("KeyOpen", "Open Conversion Job..", [this] { OpenJob(""); });
    commands.KeySaveLogAsConversionJob = entry("KeySaveLogAsConversionJob", "Save &Log as a Conversion Job",
                                               [this] { commands_->ConversionJobSaveLogAs(); });
    commands.keyOpen->setMenu(mnuOpenDropDown);
    if (auto* openButton = qobject_cast<QToolButton*>(tbMain->widgetForAction(commands.keyOpen)))
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    tbMain->addSeparator();
    commands.keyAdd = button("keyAdd", "&Add", "Add a conversion Task", QStyle::SP_FileDialogNewFolder, [this] {
        AddFileToConvertGUI();
        UpdateMenuToolbar();
    });
    commands.keyRemove =
        button("keyRemove", "&Delete", "Remove currently selected conversion Task (Del)", QStyle::SP_TrashIcon, [this] {
            commands_->RemoveActionItem();
            UpdateMenuToolbar();
        });
    commands.keyUpdate = button("keyUpdate", "&Update", "Update currently selected conversion task",
                                QStyle::SP_DialogApplyButton, [this] { ConversionJobUpdate(); });
    tbMain->addSeparator();
    commands.keyRewind = button("keyRewind", "Rewind", "Rewind to the first conversion task",
                                QStyle::SP_MediaSkipBackward, [this] { RewindJob(); });
    commands.keyConvert = button("keyConvert", "Convert", "Begin Conversion (F5)", QStyle::SP_MediaPlay,
                                 [this] { StartConversionJob(); });
    commands.keyPause = button("keyPause", "&Pause", "Pause conversion process", QStyle::SP_MediaPause,
                               [this] { ConversionJobPause(); });
}

QTableView* frmMain::MakeGridView(GridTableModel* model, const char* name) {
    auto* view = new QTableView(this);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Ctrl+Shift+Tab belong to the window: a grid that walked its cells with them would
    // enter every row on the way (each entry reloads the editor) and never let the tab change.
    view->setTabKeyNavigation(false);
    view->setItemDelegateForColumn(jobs::TaskColumnPass, new CentredPictureDelegate(view));
    view->setWordWrap(false);
    // Paths differ at their ends: "..." in the middle keeps the file name readable (the tool tip
    // holds the whole text).
    view->setTextElideMode(Qt::ElideMiddle);
    view->verticalHeader()->hide();
    // Fixed row heights: a view of 30,000 rows never measures its rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    jobs::Grid& grid = model->grid();
    connect(model, &GridTableModel::columnsChanged, this, [this, view, &grid] { LayOutColumns(view, grid); });
    connect(model, &GridTableModel::modelReset, this, [this, view, &grid] { FollowGridCurrent(view, grid); });
    connect(model, &GridTableModel::currentCellChanged, this, [this, view, &grid] { FollowGridCurrent(view, grid); });
    // The user's widths of the fixed columns are kept (in twips); the stretching ones take up the rest.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this, view, &grid](int col, int, int size) {
        if (syncingView_) return;
        grid.SetColWidth(col, PixelsToTwips(size));
        LayOutColumns(view, grid);
    });
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, view, model, &grid](const QModelIndex& current) {
                if (syncingView_ || !current.isValid() || model->ChangingRows()) return;
                const long row = current.row() + 1;
                if (row == grid.Row()) return;
                const bool jobGrid = grid.Kind() == jobs::GridKind::JobGrid;
                if (!jobGrid || !editor_ || !editor_->ChangeJobGridRow(row)) {
                    grid.SetRow(row);
                    if (jobGrid) EnterJobGridCell();
                }
                if (grid.Row() != row) {
                    // The row left kept the edit: the view goes back to it, now and once more after
                    // the press or key in hand, which still selects the row it was aimed at.
                    FollowGridCurrent(view, grid);
                    QTimer::singleShot(0, view, [this, view, &grid] { FollowGridCurrent(view, grid); });
                }
                jobs::SelectWholeRow(grid);
                UpdateMenuToolbar();
            });
    // A click on the row already current enters no cell; the editor still shows that row.
    connect(view, &QAbstractItemView::clicked, this, [this, &grid] {
        if (grid.Kind() == jobs::GridKind::JobGrid && editor_) editor_->ShowCurrentRow();
    });
    view->viewport()->installEventFilter(this);
    return view;
}

void frmMain::BuildPages() {
    ts = new QTabWidget(this);
    ts->setObjectName("ts");
    ts->setTabPosition(QTabWidget::South);
    ts->setDocumentMode(true);

    auto* page0 = new QWidget(this);
    page0->setObjectName("frameCF");
    page0->setAutoFillBackground(true);
    QPalette white = page0->palette();
    white.setColor(QPalette::Window, Qt::white);
    page0->setPalette(white);
    auto* frameSelectAction = new QGroupBox("  Select Action To Do", page0);
    frameSelectAction->setObjectName("frameSelectAction");
    auto* actionRow = new QHBoxLayout(frameSelectAction);
    auto* choice = new QButtonGroup(this);
    rbActionToDo[0] = new QRadioButton("(&C)onvert Files", frameSelectAction);
    rbActionToDo[1] = new QRadioButton("(&S)pecial Processing on Files", frameSelectAction);
    for (int i = 0; i < 2; ++i) {
        rbActionToDo[i]->setObjectName("rbActionToDo");
        rbActionToDo[i]->setProperty("Index", i);
        choice->addButton(rbActionToDo[i], i);
        actionRow->addWidget(rbActionToDo[i]);
    }
    rbActionToDo[0]->setChecked(true);
    actionRow->addStretch();
    connect(choice, &QButtonGroup::idClicked, this, [this](int index) { rbActionToDo_Click(index); });

    editorHost_ = new QWidget(page0);
    editorHost_->setObjectName("editorHost");
    // One fixed height for every view of the editor (it keeps the places of what it hides), so
    // the job grid under it never moves.
    editorHost_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* editorLayout = new QVBoxLayout(editorHost_);
    editorLayout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    auto command = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    cmdAdd = command("cmdAdd", "&Add");
    cmdRemove = command("cmdRemove", "&Delete");
    cmdUpdate = command("cmdUpdate", "&Update");
    cmdPause = command("cmdPause", "&Pause");
    cmdRemove->setEnabled(false);
    cmdUpdate->setEnabled(false);
    cmdPause->setEnabled(false);
    commands.cmdAdd = cmdAdd;
    commands.cmdRemove = cmdRemove;
    commands.cmdUpdate = cmdUpdate;
    commands.cmdPause = cmdPause;
    // The command buttons act only while their toolbar twins are enabled.
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        if (commands.keyAdd->isEnabled()) AddFileToConvertGUI();
        UpdateMenuToolbar();
    });
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        if (commands.keyRemove->isEnabled()) commands_->RemoveActionItem();
        UpdateMenuToolbar();
    });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { ConversionJobUpdate(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { ConversionJobPause(); });
    for (QPushButton* b : {cmdAdd, cmdRemove, cmdUpdate, cmdPause}) buttons->addWidget(b);
    buttons->addStretch();

    auto* frameToDo = new QWidget(page0);
    frameToDo->setObjectName("frameToDo");
    auto* toDoLayout = new QVBoxLayout(frameToDo);
    toDoLayout->setContentsMargins(1, 1, 1, 1);
    fgToDoView = MakeGridView(fgToDoModel, "fgToDo");
    fgToDoView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fgToDoView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The press that asked for the menu moved to the row under it first: where the user kept
        // the edit on its row instead, the menu would act on a row that was not clicked.
        if (const int clicked = fgToDoView->rowAt(at.y()); clicked >= 0 && clicked + 1 != workbench.fgToDo.Row())
            return;
        mnuPopup->popup(fgToDoView->viewport()->mapToGlobal(at));
    });
    toDoLayout->addWidget(fgToDoView);

    // The job grid keeps three rows in sight and takes the height to spare; where the frame is too
    // short for the editor as well (a small screen at a large scale), the editor scrolls instead.
    fgToDoView->setMinimumHeight(fgToDoView->horizontalHeader()->sizeHint().height() +
                                 3 * fgToDoView->verticalHeader()->defaultSectionSize() + 2 * fgToDoView->frameWidth() +
                                 fgToDoView->horizontalScrollBar()->sizeHint().height());
    auto* editorPart = new QWidget;
    editorPart->setObjectName("editorPart");
    auto* editorPartLayout = new QVBoxLayout(editorPart);
    editorPartLayout->setContentsMargins(0, 0, 0, 0);
    editorPartLayout->addWidget(frameSelectAction);
    editorPartLayout->addWidget(editorHost_);
    editorScroll = new EditorScrollArea;
    editorScroll->setObjectName("editorScroll");
    editorScroll->setFrameShape(QFrame::NoFrame);
    editorScroll->setWidgetResizable(true);
    editorScroll->setWidget(editorPart);
    editorScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    editorScroll->viewport()->setAutoFillBackground(false);
    editorPart->setAutoFillBackground(false);

    auto* page0Layout = new QVBoxLayout(page0);
    page0Layout->setContentsMargins(6, 4, 6, 6);
    page0Layout->addWidget(editorScroll);
    page0Layout->addLayout(buttons);
    page0Layout->addWidget(frameToDo, 1);

    auto* page1 = new QWidget;
    page1->setObjectName("frameCF");
    auto* page1Layout = new QVBoxLayout(page1);
    page1Layout->setContentsMargins(6, 6, 6, 6);
    fgLogView = MakeGridView(fgLogModel, "fgLog");
    page1Layout->addWidget(fgLogView);

    QStyle* style = QApplication::style();
    ts->addTab(page0, style->standardIcon(QStyle::SP_FileDialogDetailedView), "Select Files/Folders");
    ts->addTab(page1, style->standardIcon(QStyle::SP_FileDialogContentsView), "Log");
    connect(ts, &QTabWidget::currentChanged, this, [this](int index) {
        UpdateMenuToolbar();
        if (index == 0) EnterEditorPage();
    });
}

// ---- life cycle ----------------------------------------------------------------------------------

void frmMain::Load() {
    if (loaded_) return;
    loaded_ = true;
    workbench.StartRasteriser();
    commands_->sConversionJobFile = "*";
    workbench.SetUpGrids();
    workbench.settings.ReadIniFile(options_.sIniFile, options_.bCommandLineMode, *settingsControls_);
    jobs::LoadAdditionalFilesConversionTypes(options_.sIniFile);
    workbench.bIgnoreControlEvents = false;
    jobs::SelectWholeRow(workbench.fgToDo);
    workbench.session.lResumeRow = 0;
    SetRunning(false);
    bCurrentActionItemDirtyFlag = false;
    commands_->bAskToSaveZQWFileBeforeExit = false;
    SetUpWordProcessingControls(workbench.textControls.TXTextControl1());
    frmSched_ = new frmScheduler(*this, options_.sIniFile, this);
    frmSched_->RunTheJobEvent = [this](const std::string& file) {
        const bool ran = workbench.loop.frmSched_RunTheJobEvent(file);
        if (ran) emit runEnded();
        return ran;
    };
    // Nobody is there to answer the save question of an unattended run: a job with unsaved changes,
    // or an edit still in the editor, stays shown and the run is skipped.
    frmSched_->ReasonToSkipRun = [this] {
        const bool changedJob = commands_->bAskToSaveZQWFileBeforeExit && workbench.fgToDo.Rows() > 2;
        if (!changedJob && OfferPendingEdit(PendingEditAsk::NobodyThere)) return std::string();
        return Translate(kScheduledRunSkippedForUnsavedJob);
    };
    frmSched_->DisplayTimeRemainingEvent = [this](long days, long hours, long minutes, long seconds) {
        workbench.loop.frmSched_DisplayTimeRemainingEvent(days, hours, minutes, seconds);
    };
    frmSched_->ScheduleEndedEvent = [this] { workbench.loop.RestoreCaptionUnlessScheduled(); };
    frmSched_->SetUpScheduler(options_.sIniFile);
    // Only a person's program keeps a scheduler armed; a command line or the automation service
    // would otherwise start unattended runs of its own.
    if (!options_.bCommandLineMode && workbench.settings.bPersistRunning && hooks_.armScheduler)
        hooks_.armScheduler(*this);
    rbActionToDo[workbench.settings.sActionToDo.find('S') != std::string::npos ? 1 : 0]->setChecked(true);
    if (editor_) {
        editor_->cbFileTypeOriginalSpecialized_Click();
        // Nothing has been edited yet: a start that counted the panels as changed would offer to
        // write them over the row of the first Begin or row change.
        bCurrentActionItemDirtyFlag = false;
    }
    UpdateMenuToolbar();
    TranslateForm(this);
    // At least its designed height, and never lower than its buttons ask once their captions are
    // translated: a minimum below that would let a short window crush the captions' accents and
    // descenders.
    tbMain->setMinimumHeight(std::max(TwipsToPixels(600), tbMain->sizeHint().height()));
    if (!options_.bCommandLineMode) {
        mruFileOpen.Setup(5, options_.sIniFile, "mruFileOpen", "-1");
        FillRecentJobMenu();
    }
    LayOutColumns(fgToDoView, workbench.fgToDo);
    LayOutColumns(fgLogView, workbench.fgLog);
    SetTabOrder();
}

void frmMain::SetTabOrder() {
    // Tab walks the page as it reads, top to bottom: the action choice, the editor's controls in
    // their own order, the command buttons, the job grid, then the tab bar at the bottom.
    QList<QWidget*> order{rbActionToDo[0], rbActionToDo[1]};
    for (QWidget* w = editorHost_->nextInFocusChain(); w != editorHost_; w = w->nextInFocusChain()) {
        if (editorHost_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !order.contains(w)) order.append(w);
    }
    order << cmdAdd << cmdRemove << cmdUpdate << cmdPause << fgToDoView << ts->tabBar() << fgLogView;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

bool frmMain::QueryUnload() {
    if (options_.bCommandLineMode) return true;
    // An edit still in the editor goes to its row first, so the save that follows holds it.
    const bool go = OfferPendingEdit() && commands_->CheckToSaveFileBeforeErasing();
    UpdateMenuToolbar();
    return go;
}

void frmMain::Unload() {
    // Windows loaded after this one go first: the scheduler window, loaded during this window's load.
    if (hooks_.unloadScheduler) hooks_.unloadScheduler();
    workbench.session.Word().SetOptimizeForSpeed(false);
    if (editor_) editor_->KeepShownItemsNewest();
    workbench.settings.SaveIniFile(options_.sIniFile, options_.bCommandLineMode, *settingsControls_);
    if (!options_.bCommandLineMode) mruFileOpen.ShutDown();
}

// ---- commands ------------------------------------------------------------------------------------

bool frmMain::OfferPendingEdit(PendingEditAsk ask) {
    // A question nobody can answer never agrees to drop the edit.
    if (ask == PendingEditAsk::NobodyThere) return !bCurrentActionItemDirtyFlag;
    // Asked whether or not a run or a schedule is armed: the person is here and the edit is theirs.
    return workbench.loop.OfferDirtyConversionItem();
}

void frmMain::StartConversionJob() {
    if (!OfferPendingEdit()) return;
    workbench.loop.ConversionJobBegin();
    UpdateMenuToolbar();
    emit runEnded();
}

void frmMain::RewindJob() {
    if (OfferPendingEdit()) workbench.loop.ConversionJobRewind();
    UpdateMenuToolbar();
}

void frmMain::NewJob() {
    if (OfferPendingEdit() && commands_->ConversionJobNew()) ClearFinishedRun();
    UpdateMenuToolbar();
}

void frmMain::OpenJob(const std::string& path) {
    if (!OfferPendingEdit()) {
        UpdateMenuToolbar();
        return;
    }
    const std::string before = commands_->sConversionJobFile;
    FollowOpen(commands_->ConversionJobOpen(path), before);
}

void frmMain::OpenJobChosenDuringRun() {
    if (!commands_->HasJobChosenDuringRun() || workbench.loop.bRunInProgress()) return;
    const std::string before = commands_->sConversionJobFile;
    FollowOpen(commands_->OpenJobChosenDuringRun(), before);
}

void frmMain::FollowOpen(bool opened, const std::string& before) {
    // A job read only in part is shown too, untitled.
    if (opened || commands_->sConversionJobFile != before) ClearFinishedRun();
    UpdateMenuToolbar();
}

void frmMain::ClearFinishedRun() {
    // "100 Percent Complete" and its blinking picture belong to the job that ran, and so does the
    // position a paused row would go on from.
    SetTimer1Enabled(false);
    workbench.loop.ClearProgressPanel();
    workbench.loop.ForgetResumePosition();
}

void frmMain::SelectTab(int tab) {
    if (tab < 1 || tab > ts->count()) return;
    if (ts->currentIndex() == tab - 1) {
        // A click on the tab already selected runs the tab change too.
        UpdateMenuToolbar();
        if (tab == 1) EnterEditorPage();
        return;
    }
    ts->setCurrentIndex(tab - 1);
}

int frmMain::SelectedTab() const { return ts->currentIndex() + 1; }

void frmMain::EnterEditorPage() {
    // The editor's page shows the current row afresh, unless the editor holds an edit: a look at
    // the log, or a refused Add that brings the page forward, must not throw the edit away.
    if (!bCurrentActionItemDirtyFlag) EnterJobGridCell();
}

void frmMain::rbActionToDo_Click(int index) {
    workbench.settings.sActionToDo = index != 0 ? "S" : "C";
    if (workbench.bIgnoreControlEvents) return;
    RefreshConvertOptionsGUI();
    bCurrentActionItemDirtyFlag = true;
    UpdateMenuToolbar();
}

CommandStateSnapshot frmMain::CommandSnapshot() const {
    CommandStateSnapshot s = SnapshotOfGrids(workbench.fgToDo, workbench.fgLog);
    s.bRunning = workbench.loop.bRunInProgress() || bRunning();
    s.bSchedularEnabled = IsSchedulerArmed();
    s.bIgnoreControlEvents = workbench.bIgnoreControlEvents;
    s.bCurrentActionItemDirty = bCurrentActionItemDirtyFlag;
    s.lResumeRow = workbench.session.lResumeRow;
    s.iSelectedTab = SelectedTab();
    return s;
}

void frmMain::UpdateMenuToolbar() {
    // Every command that can make another row current (open, new, delete, a run's end, a
    // scheduled run) ends here: the editor follows the current row before its commands are set.
    if (editor_ && !adding_) editor_->ShowCurrentRow();
    const CommandStateSnapshot snapshot = CommandSnapshot();
    // An edit typed during a run could go nowhere (Add, Update, New and Open wait for the run's
    // end) and the run's end loads its last row: the editor takes none until then.
    editorHost_->setEnabled(!snapshot.bRunning);
    rbActionToDo[0]->parentWidget()->setEnabled(!snapshot.bRunning);
    ApplyCommandState(ComputeCommandState(snapshot), commands);
}

bool frmMain::AddFileToConvertGUI() {
    adding_ = true;
    const bool added = commands_->AddFileToConvertGUI();
    adding_ = false;
    if (added && editor_) editor_->AdoptCurrentRow();
    return added;
}

void frmMain::FillRecentJobMenu() {
    if (options_.bCommandLineMode) return;
    FillMRUMenu(*mnuFile, *mnuMRU, mruFileOpen, workbench.bIgnoreControlEvents);
}

void frmMain::ShowScheduler() {
    if (hooks_.showScheduler) hooks_.showScheduler(*this);
    UpdateMenuToolbar();
    workbench.loop.RestoreCaptionUnlessScheduled();
}

void frmMain::FocusJobGrid() { fgToDoView->setFocus(); }

void frmMain::Beep() {
    if (HasPerson()) QApplication::beep();
}

void frmMain::EnterJobGridCell() {
    if (editor_ && !workbench.bIgnoreControlEvents) editor_->EnterJobGridCell();
}

void frmMain::UpdateMRUs() {
    if (editor_) editor_->UpdateMRUs();
}

bool frmMain::ConversionJobUpdate() {
    bool stored = true;
    if (editor_) {
        stored = editor_->ConversionJobUpdate();
    } else {
        // Without an editor there is nothing to store.
        bCurrentActionItemDirtyFlag = false;
    }
    UpdateMenuToolbar();
    return stored;
}

bool frmMain::OpenJobFileUnattended(const std::string& path) {
    commands_->bAskToSaveZQWFileBeforeExit = false;
    return commands_->ConversionJobOpen(path);
}

void frmMain::OpenAddress(const char* address) { foundation::OpenWebAddress(address); }

// ---- host -------------------------------------------------------------------------------------------

foundation::BoxAnswer frmMain::ShowMessageBox(const std::string& text, const std::string& title,
                                              foundation::BoxButtons buttons, foundation::BoxIcon icon) {
    if (options_.bCommandLineMode) {
        std::cerr << foundation::EscapeControlCharacters((title.empty() ? std::string("Loomfold") : title) + ": " +
                                                         text)
                  << '\n';
        return foundation::HeadlessHost::UnattendedAnswer(buttons);
    }
    return WidgetHost::ShowMessageBox(text, title, buttons, icon);
}

void frmMain::ClearStatusPanelPicture(foundation::StatusPanelIndex panel) {
    if (panel == foundation::StatusPanelProgress && progressPicture_) progressPicture_->clear();
}

jobs::PromptWithDisableOptionAnswer frmMain::PromptWithDisableOption(const std::string& caption,
                                                                     const std::string& notice) {
    if (!HasPerson()) return {};
    return ui::PromptWithDisableOption(this, caption, notice);
}

std::string frmMain::PickFile(const std::string& title, const std::string& filter, int& filterIndex) {
    if (!HasPerson()) return {};
    return ui::PickFile(this, title, filter, filterIndex);
}

std::string frmMain::PickFileInFolder(const std::string& title, const std::string& filter, int& filterIndex,
                                      const std::string& path) {
    if (!HasPerson()) return {};
    return ui::PickFileInFolder(this, title, filter, filterIndex, path);
}

// ---- run loop window -----------------------------------------------------------------------------

bool frmMain::bPauseEnabled() const { return commands.keyPause->isEnabled(); }
bool frmMain::bMainWindowVisible() const { return !options_.bCommandLineMode && isVisible(); }

void frmMain::SetProgressPicture(int image) {
    if (!progressPicture_) return;
    if (image == 0)
        progressPicture_->clear();
    else
        progressPicture_->setPixmap(ProgressPicture(image));
}

void frmMain::SetProgressPanelEnabled(bool enabled) {
    if (progressPicture_) progressPicture_->setEnabled(enabled);
    SetStatusPanelEnabled(foundation::StatusPanelProgress, enabled);
}

void frmMain::SetTimer1Enabled(bool enabled) {
    if (enabled)
        Timer1.start();
    else
        Timer1.stop();
}

bool frmMain::bFrameMinimised() const { return window()->isMinimized(); }
void frmMain::FlashTaskbarButton() { QApplication::alert(window()); }
bool frmMain::IsSchedulerArmed() const { return hooks_.schedulerArmed && hooks_.schedulerArmed(); }
void frmMain::StopScheduler() {
    if (hooks_.stopScheduler) hooks_.stopScheduler();
}

// ---- settings controls -------------------------------------------------------------------------------

void frmMain::RefreshConvertOptionsGUI() {
    if (editor_) editor_->RefreshConvertOptionsGUI();
}

// ---- grid views ------------------------------------------------------------------------------------

// The view's selection follows the grid's current row.
void frmMain::FollowGridCurrent(QTableView* view, jobs::Grid& grid) {
    const long row = grid.Row();
    QAbstractItemModel* model = view->model();
    if (!model || row < 1 || row > model->rowCount()) return;
    syncingView_ = true;
    const QModelIndex at = model->index(static_cast<int>(row - 1), jobs::TaskColumnNumber);
    view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The view turns its scrolling off while it handles a mouse press: a row scrolled into view
    // under the pointer would have the press select the row that moved there instead.
    if (view->hasAutoScroll()) view->scrollTo(at);
    syncingView_ = false;
}

// Hidden columns hidden, the fixed ones at the grid's widths, the stretching ones sharing the rest.
void frmMain::LayOutColumns(QTableView* view, jobs::Grid& grid) {
    if (syncingView_) return;
    syncingView_ = true;
    jobs::LayOutStretchingColumns(grid, PixelsToTwips(view->width()));
    QHeaderView* header = view->horizontalHeader();
    int used = 0;
    int last = -1;
    for (int col = 0; col < grid.Cols(); ++col) {
        const long twips = grid.ColWidth(col);
        header->setSectionHidden(col, twips <= 0);
        if (twips <= 0) continue;
        // A narrow column keeps its heading readable in every language ("Do" is "Aktion" in German).
        int width = std::max(TwipsToPixels(twips), HeadingWidth(*header, col));
        if (col == jobs::TaskColumnNumber) width = std::max(width, NumberColumnWidth(*view, grid));
        header->resizeSection(col, width);
        used += width;
        last = col;
    }
    // The last column shown takes what the twips leave over, so no empty strip follows it; the
    // grid keeps its own width for it.
    if (const int room = view->viewport()->width(); last >= 0 && used < room)
        header->resizeSection(last, header->sectionSize(last) + room - used);
    syncingView_ = false;
}

}  // namespace ui
