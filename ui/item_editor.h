#pragma once
// The item editor as the main window embeds it: the option buttons rbActionToDo ("(&C)onvert
// Files", "(&S)pecial Processing on Files") over the Convert panel and the Special panel, which
// share one place (the Special panel shows in place of the Convert panel's input and output).
//
// It builds an item from the panels (JobItemEditor, for "&Update" and for adding a row), lets
// validation read, complete and point at its boxes (JobEditorBoxes), arranges both panels for the
// current input, action and process (RefreshConvertOptionsGUI) and pushes the panels' texts into
// their recent-item lists (UpdateMRUs). Rows of the job grid are JobRowEditor's business.
//
// Seam with the main window: build an EditorContext over the window, its settings,
// bIgnoreControlEvents and bCurrentActionItemDirty (its updateMenuToolbar set to the window's),
// construct the editor in the window's editor place, hand it the window's rbActionToDo
// (AdoptActionButtons) when the window keeps them, plug in the option dialogs
// (ConnectOptionDialogs), and give the settings store EditorSettingsControls over it. Rows of the
// job grid are JobRowEditor's. Main thread only; nothing throws.
#include <QWidget>

#include "jobs/job_ui.h"
#include "ui/convert_panel.h"
#include "ui/editor_context.h"
#include "ui/special_panel.h"

class QRadioButton;

namespace ui {

class OptionsMother;

class ItemEditor : public QWidget, public jobs::JobEditorBoxes, public jobs::JobItemEditor {
    Q_OBJECT

public:
    explicit ItemEditor(EditorContext& context, QWidget* parent = nullptr);

    EditorContext& Context() { return context_; }

    // True while "(&C)onvert Files" is selected.
    bool IsConvertSelected() const;

    // Shows and hides the controls of both panels for the current inputs, sActionToDo and process;
    // holds bIgnoreControlEvents while it works and leaves it clear.
    void RefreshConvertOptionsGUI();
    // Pushes the texts of the panel in use (sActionToDo exactly "C" or "S") into their recent-item
    // lists and refills the combos; an empty replacement text is skipped entirely.
    void UpdateMRUs();
    // Makes the texts both panels show the newest of their recent-item lists (an empty text
    // excepted), so that the lists saved at the close bring back the items shown, each whole,
    // beside the type and process choices saved with them.
    void KeepShownItemsNewest();

    // JobItemEditor. For a panel that cannot make an item (no type selected, a wait that is not a
    // number) GetConversionOptionsFromGUI leaves the item's sErr saying why and the panel as typed.
    void GetConversionOptionsFromGUI(jobs::clsConversionOptions& item) override;
    long ValidateConversionOptions(jobs::clsConversionOptions& item) override;
    bool ReportValidationErrorGUI(jobs::clsConversionOptions& item) override;

    // JobEditorBoxes.
    std::string EditorBoxText(jobs::EditorBox box) const override;
    void SetEditorBoxText(jobs::EditorBox box, const std::string& text) override;
    void FocusEditorBox(jobs::EditorBox box) override;

    // Shows the Convert panel (index 0) or the Special panel (index 1) and selects its option
    // button; the caller decides about bIgnoreControlEvents.
    void ShowAction(int index);

    // A window that keeps rbActionToDo itself (with its own Click handler, which sets sActionToDo
    // and calls RefreshConvertOptionsGUI) hands its two buttons over: the editor's own go, and
    // ShowAction selects the window's.
    void AdoptActionButtons(QRadioButton* convert, QRadioButton* special);

    // The Special panel's file-type click (the window's load runs it once): marks the item
    // changed unless bIgnoreControlEvents is set.
    void cbFileTypeOriginalSpecialized_Click();

    QRadioButton* rbActionToDo[2];
    QWidget* frameSelectAction;
    ConvertPanel* convertPanel;
    SpecialPanel* specialPanel;

private:
    void rbActionToDo_Click(int index);
    QComboBox* Box(jobs::EditorBox box) const;
    // Adds the box's text to its list (when the list is set up) and refills the box from it.
    void PushToRecentList(QComboBox& combo, foundation::RecentList which);
    void PushConvertTexts();
    void PushSpecialTexts();

    EditorContext& context_;
};

// Plugs the two option dialogs into the editor: the image-options button (and the job grid's double
// click) opens frmConversionOptions, the Special panel's "Advanced Options" opens
// frmFenmoorAdvancedOptions, both over frmMother; the search-and-replace dialog learns the Special
// panel's file type from it. frmMother must outlive the editor.
void ConnectOptionDialogs(ItemEditor& editor, OptionsMother& frmMother);

}  // namespace ui
