#include "ui/item_editor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "jobs/validation.h"
#include "ui/conversion_options_dialog.h"
#include "ui/fenmoor_options_dialog.h"
#include "ui/options_mother.h"
#include "widgets/dialog_support.h"
#include "widgets/form_helpers.h"

namespace ui {

ItemEditor::ItemEditor(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ItemEditor"));
    rbActionToDo[0] = new QRadioButton(QStringLiteral("(&C)onvert Files"), this);
    rbActionToDo[1] = new QRadioButton(QStringLiteral("(&S)pecial Processing on Files"), this);
    for (int index : {0, 1}) {
        // One control array: both share the name, their index tells them apart.
        rbActionToDo[index]->setObjectName(QStringLiteral("rbActionToDo"));
        rbActionToDo[index]->setProperty("Index", index);
    }
    auto* group = new QButtonGroup(this);
    group->addButton(rbActionToDo[0], 0);
    group->addButton(rbActionToDo[1], 1);
    convertPanel = new ConvertPanel(context_, this);
    specialPanel = new SpecialPanel(context_, this);
    specialPanel->refreshConvertOptionsGUI = [this] { RefreshConvertOptionsGUI(); };

    frameSelectAction = Named(new QWidget(this), "frameSelectAction");
    auto* actions = new QHBoxLayout(frameSelectAction);
    actions->setContentsMargins(0, 0, 0, 0);
    rbActionToDo[0]->setParent(frameSelectAction);
    rbActionToDo[1]->setParent(frameSelectAction);
    actions->addWidget(rbActionToDo[0]);
    actions->addWidget(rbActionToDo[1]);
    actions->addStretch(1);
    // The two panels share one place, sized for the larger of them, and every control that a row,
    // a process or a box shows and hides keeps its place: moving between rows never moves the
    // controls, the job grid under the editor or the window's size.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frameSelectAction, 0, 0);
    layout->addWidget(convertPanel, 1, 0);
    layout->addWidget(specialPanel, 1, 0);
    layout->setRowStretch(1, 1);
    KeepPlacesInLayouts(*this);
    // Long catalogue entries ("[50] Append (Concatenate)...") and long recent paths must not widen
    // the editor, and with it the window.
    for (QComboBox* combo : findChildren<QComboBox*>()) KeepComboWidthToLayout(*combo, 8);

    const bool& ignore = context_.bIgnoreControlEvents;
    const bool wasIgnoring = ignore;
    context_.bIgnoreControlEvents = true;
    ShowAction(context_.settings.sActionToDo.find('S') != std::string::npos ? 1 : 0);
    context_.bIgnoreControlEvents = wasIgnoring;

    for (int index : {0, 1}) {
        connect(rbActionToDo[index], &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) rbActionToDo_Click(index);
        });
    }
}

void ItemEditor::AdoptActionButtons(QRadioButton* convert, QRadioButton* special) {
    const bool convertChosen = rbActionToDo[0]->isChecked();
    delete frameSelectAction;
    frameSelectAction = nullptr;
    rbActionToDo[0] = convert;
    rbActionToDo[1] = special;
    const bool wasIgnoring = context_.bIgnoreControlEvents;
    context_.bIgnoreControlEvents = true;
    ShowAction(convertChosen ? 0 : 1);
    context_.bIgnoreControlEvents = wasIgnoring;
}

void ItemEditor::cbFileTypeOriginalSpecialized_Click() {
    if (!context_.bIgnoreControlEvents && specialPanel->cbFileTypeOriginalSpecialized->count() > 0) {
        context_.MarkChanged();
    }
}

bool ItemEditor::IsConvertSelected() const { return rbActionToDo[0]->isChecked(); }

void ItemEditor::ShowAction(int index) {
    rbActionToDo[index]->setChecked(true);
    // Adopted buttons need not share an exclusive group.
    rbActionToDo[1 - index]->setChecked(false);
    // The Special panel lies over the Convert panel's input and output parts.
    convertPanel->setVisible(index == 0);
    specialPanel->setVisible(index == 1);
    if (index == 1) specialPanel->raise();
}

void ItemEditor::rbActionToDo_Click(int index) {
    // Set before the flag is tested, so loading a row sets it too.
    context_.settings.sActionToDo = std::string(index == 1 ? "S" : "C");
    if (context_.bIgnoreControlEvents) return;
    RefreshConvertOptionsGUI();
    context_.MarkChanged();
}

void ItemEditor::RefreshConvertOptionsGUI() {
    context_.bIgnoreControlEvents = true;
    convertPanel->RefreshWildcardLayout();
    specialPanel->RefreshWildcardLayout();
    specialPanel->RefreshFileFolderGUISpecialized();
    const std::string& action = context_.settings.sActionToDo;
    if (action.find('C') != std::string::npos) {
        ShowAction(0);
    } else if (action.find('S') != std::string::npos) {
        ShowAction(1);
    }
    specialPanel->ShowFramesOfProcess();
    context_.bIgnoreControlEvents = false;
}

void ItemEditor::PushToRecentList(QComboBox& combo, foundation::RecentList which) {
    foundation::clsMRU* list = context_.settings.Recent(which);
    if (list == nullptr) return;
    list->AddUniqueItemToCollection(TextOf(combo));
    FillMRUComboBox(combo, *list, context_.bIgnoreControlEvents);
}

void ItemEditor::PushConvertTexts() {
    PushToRecentList(*convertPanel->cbOriginalFile, foundation::RecentList::mruSource);
    PushToRecentList(*convertPanel->cbTargetFile, foundation::RecentList::mruTarget);
}

void ItemEditor::PushSpecialTexts() {
    using foundation::RecentList;
    SpecialPanel& s = *specialPanel;
    PushToRecentList(*s.cbOriginalFileSpecialized, RecentList::mruSourceSpecialized);
    PushToRecentList(*s.cbTargetFileSpecialized, RecentList::mruTargetSpecialized);
    PushToRecentList(*s.cbCommandLine, RecentList::mruCommandLine);
    PushToRecentList(*s.cbCommandLineArguments, RecentList::mruCommandLineArguments);
    PushToRecentList(*s.cbFindString, RecentList::mruFindString);
    // An empty replacement is a replacement by nothing: it must stay empty, not become the
    // newest earlier one.
    if (!TextOf(*s.cbReplacementString).empty()) PushToRecentList(*s.cbReplacementString, RecentList::mruReplaceString);
}

void ItemEditor::UpdateMRUs() {
    const std::string& action = context_.settings.sActionToDo;
    if (action == "C") {
        PushConvertTexts();
    } else if (action == "S") {
        PushSpecialTexts();
    }
}

void ItemEditor::KeepShownItemsNewest() {
    // The next start fills each path box with the newest entry of its list and each type box from
    // its stored index; unless the texts shown now are the newest, it would show one item's types
    // beside the paths of the item added last.
    PushConvertTexts();
    PushSpecialTexts();
}

void ItemEditor::GetConversionOptionsFromGUI(jobs::clsConversionOptions& item) {
    if (IsConvertSelected()) {
        jobs::ConvertPanelValues values = convertPanel->Values();
        const std::string before = values.cbTargetFile;
        if (!jobs::GetConversionItemOptionsFromGUI(values, context_.settings, item)) return;
        if (values.cbTargetFile != before) convertPanel->SetTargetText(values.cbTargetFile);
    } else {
        jobs::SpecialPanelValues values = specialPanel->Values();
        const std::string before = values.cbTargetFileSpecialized;
        if (!jobs::GetSpecializedOptionsFromGUI(values, context_.settings, item)) return;
        if (values.cbTargetFileSpecialized != before) specialPanel->SetTargetText(values.cbTargetFileSpecialized);
    }
}

long ItemEditor::ValidateConversionOptions(jobs::clsConversionOptions& item) {
    return jobs::ValidateConversionOptions(item, jobs::ValidationWindow{context_.settings, this, false});
}

bool ItemEditor::ReportValidationErrorGUI(jobs::clsConversionOptions& item) {
    return jobs::ReportValidationErrorGUI(jobs::ValidationWindow{context_.settings, this, false}, context_.window,
                                          item);
}

QComboBox* ItemEditor::Box(jobs::EditorBox box) const {
    switch (box) {
        case jobs::EditorBox::cbOriginalFile: return convertPanel->cbOriginalFile;
        case jobs::EditorBox::cbTargetFile: return convertPanel->cbTargetFile;
        case jobs::EditorBox::cbOriginalFileSpecialized: return specialPanel->cbOriginalFileSpecialized;
        case jobs::EditorBox::cbTargetFileSpecialized: return specialPanel->cbTargetFileSpecialized;
        case jobs::EditorBox::cbFindString: return specialPanel->cbFindString;
    }
    return convertPanel->cbOriginalFile;
}

std::string ItemEditor::EditorBoxText(jobs::EditorBox box) const { return TextOf(*Box(box)); }

void ItemEditor::SetEditorBoxText(jobs::EditorBox box, const std::string& text) { SetTextOf(*Box(box), text); }

void ItemEditor::FocusEditorBox(jobs::EditorBox box) {
    QComboBox* combo = Box(box);
    if (!combo->isVisibleTo(this) || !isVisible()) return;
    combo->setFocus();
    if (combo->lineEdit() != nullptr) combo->lineEdit()->selectAll();
}

void ConnectOptionDialogs(ItemEditor& editor, OptionsMother& frmMother) {
    EditorContext& context = editor.Context();
    context.showImageOptions = [&editor, &frmMother](std::string& sDataTransfer) {
        EditImageConversionOptions(frmMother, &editor, sDataTransfer);
    };
    context.showSearchAndReplaceOptions = [&editor, &frmMother] {
        return ShowSearchAndReplaceOptions(frmMother, &editor);
    };
    frmMother.SpecializedInputType = [&editor] {
        return SelectedData(*editor.specialPanel->cbFileTypeOriginalSpecialized).value_or(-1);
    };
}

}  // namespace ui
