#pragma once
// The item editor as the main window hosts it: the Convert and Special panels in the window's
// editor place, the window's own rbActionToDo driving them, the job rows loaded and stored through
// JobRowEditor, the image-options and search-and-replace dialogs over the window's frmMother, and
// the panels' controls as the settings store reads and writes them.
//
// The main window makes one in its constructor, before its load steps, so the load's catalogue
// fills, settings read and file-type click reach the panels. The job grid view's row changes go
// through ChangeJobGridRow (the row left is offered the edit before the row entered is loaded);
// its double click opens the item's image options; Ctrl+U and Ctrl+D move the current row and Del
// removes it as the "&Delete" command does.
//
// Lives exactly as long as the window; main thread only; nothing throws.
#include <memory>

#include "ui/editor_context.h"
#include "ui/editor_settings_controls.h"
#include "ui/item_editor.h"
#include "ui/job_row_editor.h"
#include "ui/main_window.h"

namespace ui {

class MainWindowItemEditor : public MainWindowEditor {
public:
    // pickers: the Open dialog and folder browser the panels use; it must outlive this editor.
    MainWindowItemEditor(frmMain& window, EditorPickers& pickers);
    ~MainWindowItemEditor() override;

    ItemEditor& Editor() { return *editor_; }
    JobRowEditor& Rows() { return *rows_; }
    EditorContext& Context() { return context_; }

    // jobs::JobItemEditor
    void GetConversionOptionsFromGUI(jobs::clsConversionOptions& item) override;
    long ValidateConversionOptions(jobs::clsConversionOptions& item) override;
    bool ReportValidationErrorGUI(jobs::clsConversionOptions& item) override;

    // MainWindowEditor
    void EnterJobGridCell() override;
    bool ConversionJobUpdate() override;
    void RefreshConvertOptionsGUI() override;
    void UpdateMRUs() override;
    void KeepShownItemsNewest() override;
    void cbFileTypeOriginalSpecialized_Click() override;
    foundation::MainSettingsEditor* SettingsControls() override { return controls_.get(); }
    bool ChangeJobGridRow(long row) override;
    void ShowCurrentRow() override;
    void AdoptCurrentRow() override;

private:
    class GridKeys;

    frmMain& window_;
    EditorContext context_;
    ItemEditor* editor_ = nullptr;  // a child of the window's editor place
    std::unique_ptr<JobRowEditor> rows_;
    std::unique_ptr<EditorSettingsControls> controls_;
    std::unique_ptr<GridKeys> gridKeys_;
};

}  // namespace ui
