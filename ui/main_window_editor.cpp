/*
 * Builds the item editor inside the main window and wires it to the window. The constructor
 * creates the shared EditorContext and places an ItemEditor in the window's editor host. It hands
 * that editor the window's two action buttons and its option dialogs, then wraps it with
 * EditorSettingsControls and with a JobRowEditor bound to the window's job and log grids. The
 * JobRowEditor's callbacks lead back into frmMain. A key filter and a double-click connection feed
 * the job grid view's input to the row editor, and both are ignored while a run is active. The
 * remaining overrides forward to editor_ or rows_, so both must exist from construction onward.
 */
#include "ui/main_window_editor.h"

#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace ui {

// The job grid view's key releases as the grid's KeyUp sees them (VB key codes, shift as 1 Shift,
// 2 Ctrl, 4 Alt), and Del as the "&Delete" command.
class MainWindowItemEditor::GridKeys : public QObject {
public:
    // Keeps only a reference, so the owner must outlive the filter; the owner's destructor removes
    // it from the view.
    explicit GridKeys(MainWindowItemEditor& owner) : owner_(owner) {}

protected:
    // Only key releases are handled here, and every other event goes to the base filter. Returning
    // false on every path lets the grid view still receive the key itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
        // The grid's handlers are held back during a run.
        if (owner_.window_.bRunning()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are dropped, so a held key acts once, on its final release.
        if (key->isAutoRepeat()) return false;
        const Qt::KeyboardModifiers held = key->modifiers();
        // Builds the mask from the held modifiers, so Ctrl+Shift gives 3 and Alt alone gives 4.
        int shift = 0;
        if (held & Qt::ShiftModifier) shift |= 1;
        if (held & Qt::ControlModifier) shift |= 2;
        if (held & Qt::AltModifier) shift |= 4;
        const int code = key->key();
        // Del with any modifier held is neither the remove command nor a letter, so it does
        // nothing here.
        if (code == Qt::Key_Delete && shift == 0) {
            // The button acts only while its toolbar twin is enabled.
            owner_.window_.cmdRemove->click();
        } else if (code >= Qt::Key_A && code <= Qt::Key_Z) {
            // Only letters A to Z reach the row editor. Qt's letter codes equal the uppercase
            // ASCII codes, so Ctrl+U arrives as 85 with shift 2.
            owner_.rows_->fgToDo_KeyUp(code, shift);
        }
        return false;
    }

private:
    MainWindowItemEditor& owner_;
};

MainWindowItemEditor::MainWindowItemEditor(frmMain& window, EditorPickers& pickers)
    : window_(window),
      context_(window, window.workbench.settings, window.workbench.bIgnoreControlEvents,
               window.bCurrentActionItemDirtyFlag, pickers) {
    // Panels that need the menu and toolbar refreshed reach the window through this callback.
    context_.updateMenuToolbar = [&window] { window.UpdateMenuToolbar(); };
    // editor_ is a raw pointer parented to the editor host, and this class deletes it explicitly
    // in its destructor.
    editor_ = new ItemEditor(context_, window.EditorHost());
    window.EditorHost()->layout()->addWidget(editor_);
    editor_->AdoptActionButtons(window.rbActionToDo[0], window.rbActionToDo[1]);
    ConnectOptionDialogs(*editor_, window.frmMother);
    // controls_ is created before the append boxes are connected, because their handlers read it.
    controls_ = std::make_unique<EditorSettingsControls>(*editor_);
    // The append reads its two boxes from the session when it runs, whoever ticked them: a person
    // or the settings read.
    const auto keepAppendBox = [this, &window](QCheckBox* check, foundation::SettingsCheckBox box) {
        // The connection is tied to editor_, so it ends when the editor is deleted. Each change
        // copies the box's value, as controls_ reads it, into the session.
        QObject::connect(check, &QCheckBox::stateChanged, editor_, [this, &window, box] {
            window.workbench.session.SetAppendCheckBox(box, controls_->CheckBoxValue(box));
        });
    };
    keepAppendBox(editor_->specialPanel->cbAddPageBrake, foundation::SettingsCheckBox::cbAddPageBrake);
    keepAppendBox(editor_->specialPanel->cbPlacePathAtTopOfEachFile,
                  foundation::SettingsCheckBox::cbPlacePathAtTopOfEachFile);

    rows_ = std::make_unique<JobRowEditor>(*editor_, window.workbench.fgToDo, window.workbench.fgLog,
                                           window.Commands().bAskToSaveZQWFileBeforeExit);
    rows_->checkToUpdateDirtyConversionItem = [&window] { return window.OfferPendingEdit(); };
    rows_->conversionJobPause = [&window] { window.ConversionJobPause(); };
    // The menus and toolbar are refreshed after each key the window's command handles.
    rows_->jobGridKeyUp = [&window](int keyCode, int shift) {
        window.Commands().JobGridKeyUp(keyCode, shift);
        window.UpdateMenuToolbar();
    };
    rows_->focusJobGrid = [&window] { window.FocusJobGrid(); };
    rows_->showJobGridPopupMenu = [&window] { window.mnuPopup->popup(QCursor::pos()); };

    // Double clicks are ignored during a run, the same as the key filter does.
    QObject::connect(window.fgToDoView, &QAbstractItemView::doubleClicked, editor_, [this] {
        if (!window_.bRunning()) rows_->fgToDo_DblClick();
    });
    // The filter is installed last, after rows_ exists, because it calls into rows_ on the first
    // letter released.
    gridKeys_ = std::make_unique<GridKeys>(*this);
    window.fgToDoView->installEventFilter(gridKeys_.get());
}

MainWindowItemEditor::~MainWindowItemEditor() {
    // The view pointer is checked before the filter is removed from it.
    if (window_.fgToDoView) window_.fgToDoView->removeEventFilter(gridKeys_.get());
    // The panels go before the context and the row editor they call into.
    delete editor_;
}

void MainWindowItemEditor::GetConversionOptionsFromGUI(jobs::clsConversionOptions& item) {
    editor_->GetConversionOptionsFromGUI(item);
}

long MainWindowItemEditor::ValidateConversionOptions(jobs::clsConversionOptions& item) {
    return editor_->ValidateConversionOptions(item);
}

bool MainWindowItemEditor::ReportValidationErrorGUI(jobs::clsConversionOptions& item) {
    return editor_->ReportValidationErrorGUI(item);
}

void MainWindowItemEditor::EnterJobGridCell() { rows_->fgToDo_EnterCell(); }
bool MainWindowItemEditor::ConversionJobUpdate() { return rows_->ConversionJobUpdate(); }
void MainWindowItemEditor::RefreshConvertOptionsGUI() { editor_->RefreshConvertOptionsGUI(); }
void MainWindowItemEditor::UpdateMRUs() { editor_->UpdateMRUs(); }
void MainWindowItemEditor::KeepShownItemsNewest() { editor_->KeepShownItemsNewest(); }
void MainWindowItemEditor::cbFileTypeOriginalSpecialized_Click() { editor_->cbFileTypeOriginalSpecialized_Click(); }

void MainWindowItemEditor::ShowCurrentRow() { rows_->ShowCurrentRow(); }
void MainWindowItemEditor::AdoptCurrentRow() { rows_->AdoptCurrentRow(); }

// Returns true whatever fgToDo_ChangeRow does with the row.
bool MainWindowItemEditor::ChangeJobGridRow(long row) {
    rows_->fgToDo_ChangeRow(row);
    return true;
}

}  // namespace ui
