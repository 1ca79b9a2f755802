/*
 * Builds the editor panel for special-process items: a process list and input format over an input
 * frame and an output frame, plus frames for search and replace, appending and launching a
 * program, which share one grid area. The constructor creates the controls, fills the lists and
 * only then connects them, so filling never runs a handler. ShowRow loads a saved row into the
 * controls, and Values reads them back into one structure. Most edits go through context_, which
 * owns bIgnoreControlEvents: each handler checks it before calling MarkChanged, so loading a row
 * does not mark the job changed. Which frames and buttons show depends on the selected process and
 * on whether the input text holds a '*'.
 */
#include "ui/special_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/cell_numbers.h"
#include "jobs/conversion_options.h"
#include "widgets/form_helpers.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// Filters are caption|pattern pairs joined by '|'. FilterForProcess returns this one for the
// append, remove-empty-lines and search-and-replace processes.
constexpr const char* kDocumentFilter =
    "All Files (*.*)|*.*|MS Word (*.docx)|*.docx|MS Word 97-2003 (*.doc)|*.doc|Rich Text Format(*.RTF)|*.RTF|Text "
    "(*.txt;*.log;*.dat)|*.txt;*.log;*.dat|HTML (*.htm;*.html)|*.htm;*.html";
// Used only by the program picker, which keeps its own filter index in applicationFilterIndex_.
constexpr const char* kProgramFilter = "Applications (*.EXE)|*.EXE|Batch Files (*.BAT)|*.BAT|All Files (*.*)|*.*";

// The text is read as UTF-8 and not translated here; the name lets the form's translation and tag
// lookups find the label.
QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(QString::fromUtf8(text), parent), name);
}

// Builds the window-state and thread-priority lists. NoInsert keeps typed text out of the entries,
// and the translate-false tag keeps the entries as the catalogue fills them.
QComboBox* LaunchList(QWidget* parent, const char* name) {
    // The lists take typed text too: a number, or an entry's text.
    auto* combo = Named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setProperty(kTagProperty, kTranslateFalse);
    return combo;
}

// Gives every widget in the list the same visibility; the process switches use it to hide or show
// several frames in one call.
void ShowAll(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets) widget->setVisible(visible);
}

}  // namespace

// The object name matches the frame name the form's other code looks up, so it must stay as it is.
SpecialPanel::SpecialPanel(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("frameSpecializedAction"));

    auto* label3 = Caption(this, "Label3", "Special Process:");
    cbSpecialProcesses = Named(new QComboBox(this), "cbSpecialProcesses");
    // Process entries come from the catalogue and carry data codes, which SelectByData and
    // SelectedData use, so their text is kept out of translation.
    cbSpecialProcesses->setProperty(kTagProperty, kTranslateFalse);
    auto* label10 = Caption(this, "Label10", "File Format:");
    cbFileTypeOriginalSpecialized = Named(new QComboBox(this), "cbFileTypeOriginalSpecialized");

    // The order matters: the frames must exist before LayOutFrames places them, and FillLists runs
    // before ConnectControls so that filling the lists raises no change events.
    BuildFileFrames();
    BuildProcessFrames();
    LayOutFrames(label3, label10);
    FillLists();
    ConnectControls();
}

// Builds the input and output frames, each as one row of caption, path list, launch button and
// folder and file pickers, where the path column takes the spare width.
void SpecialPanel::BuildFileFrames() {
    // Input files.
    auto* inputs = Named(new QGroupBox(QStringLiteral("  Select File(s)/Folder(s) To Process"), this),
                         "frameSelectFilesForSpecialProcessing");
    frameSelectFilesForSpecialProcessing = inputs;
    auto* label9 = Caption(inputs, "Label9", "Input File(s)");
    cbOriginalFileSpecialized = PathCombo(inputs, "cbOriginalFileSpecialized");
    cmdLaunchOriginalSpecialized = LaunchButton(inputs, "cmdLaunchOriginalSpecialized");
    cmdSelectSourceFolderSpecialized =
        Named(new QPushButton(QStringLiteral("Folder.."), inputs), "cmdSelectSourceFolderSpecialized");
    cmdSelectSourceFileSpecialized =
        Named(new QPushButton(QStringLiteral("File.."), inputs), "cmdSelectSourceFileSpecialized");
    // Beside the file format over the frames, as "Do Subfolders" stands beside the input format in
    // the Convert panel: the picker buttons end both path rows at the same place.
    cbDoSubfoldersSpecialized =
        Named(new QCheckBox(QStringLiteral("Do Subfolders"), this), "cbDoSubfoldersSpecialized");
    // Hidden until a wildcard input or a loaded row shows it; ShowWildcardControls and the
    // RefreshFileFolder methods decide its visibility.
    cbDoSubfoldersSpecialized->setVisible(false);
    {
        auto* grid = new QGridLayout(inputs);
        TightenFrameLayout(*grid);
        grid->addWidget(label9, 0, 0);
        grid->addWidget(cbOriginalFileSpecialized, 0, 1);
        grid->addWidget(cmdLaunchOriginalSpecialized, 0, 2);
        grid->addWidget(cmdSelectSourceFolderSpecialized, 0, 3);
        grid->addWidget(cmdSelectSourceFileSpecialized, 0, 4);
        grid->setColumnStretch(1, 1);
    }

    // Output files.
    frameTargetFileSpecialized =
        Named(new QGroupBox(QStringLiteral("  Select Output File(s)"), this), "frameTargetFileSpecialized");
    auto* label11 = Caption(frameTargetFileSpecialized, "Label11", "Output File(s)");
    cbTargetFileSpecialized = PathCombo(frameTargetFileSpecialized, "cbTargetFileSpecialized");
    cmdLaunchTargetSpecialized = LaunchButton(frameTargetFileSpecialized, "cmdLaunchTargetSpecialized");
    cmdSelectTargetFolderSpecialized = Named(new QPushButton(QStringLiteral("Folder.."), frameTargetFileSpecialized),
                                             "cmdSelectTargetFolderSpecialized");
    cmdSelectTargetFileSpecialized =
        Named(new QPushButton(QStringLiteral("File.."), frameTargetFileSpecialized), "cmdSelectTargetFileSpecialized");
    cbSaveToOriginalFolderSpecialized =
        Named(new QCheckBox(QStringLiteral("Save to Input folder"), frameTargetFileSpecialized),
              "cbSaveToOriginalFolderSpecialized");
    // Sits inside the output frame, so SetContainerControlsVisible on that frame also hides it;
    // ShowRow and its click handler show it again afterwards.
    cbSaveToOriginalFolderSpecialized->setVisible(false);
    {
        auto* grid = new QGridLayout(frameTargetFileSpecialized);
        TightenFrameLayout(*grid);
        grid->addWidget(label11, 0, 0);
        grid->addWidget(cbTargetFileSpecialized, 0, 1);
        grid->addWidget(cmdLaunchTargetSpecialized, 0, 2);
        grid->addWidget(cmdSelectTargetFolderSpecialized, 0, 3);
        grid->addWidget(cmdSelectTargetFileSpecialized, 0, 4);
        // Spans the four columns under the path list and buttons, on a second row of the output
        // grid.
        grid->addWidget(cbSaveToOriginalFolderSpecialized, 1, 1, 1, 4);
        grid->setColumnStretch(1, 1);
    }
}

// Builds the frames for the processes: the advanced options button, search and replace, append,
// and the program launch with its arguments, window state, priority and wait time.
void SpecialPanel::BuildProcessFrames() {
    frameSpecializedAdvancedOptions = Named(new QWidget(this), "frameSpecializedAdvancedOptions");
    cmdAdvancedOptionsFenmoor =
        Named(new QPushButton(QStringLiteral("Advanced Options"), frameSpecializedAdvancedOptions),
              "cmdAdvancedOptionsFenmoor");
    {
        auto* row = new QHBoxLayout(frameSpecializedAdvancedOptions);
        // No margins, so the button lines up with the frames beside it in the panel grid.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(cmdAdvancedOptionsFenmoor);
    }

    // Search and replace.
    frameSearchAndReplace = Named(new QGroupBox(this), "frameSearchAndReplace");
    auto* label21 = Caption(frameSearchAndReplace, "Label21", "Search String");
    cbFindString = PathCombo(frameSearchAndReplace, "cbFindString");
    // Character pickers: choosing an entry appends that character group to the text box above it
    // and resets the picker (see cbCharacter_Click).
    cbCharacter1 = Named(new QComboBox(frameSearchAndReplace), "cbCharacter1");
    auto* lblReplace = Caption(frameSearchAndReplace, "lblReplaceWithString", "Replace with String");
    cbReplacementString = PathCombo(frameSearchAndReplace, "cbReplacementString");
    cbCharacter2 = Named(new QComboBox(frameSearchAndReplace), "cbCharacter2");
    {
        // Find and replace side by side, each character picker right-aligned under its box.
        auto* grid = new QGridLayout(frameSearchAndReplace);
        TightenFrameLayout(*grid);
        grid->addWidget(label21, 0, 0);
        grid->addWidget(lblReplace, 0, 1);
        grid->addWidget(cbFindString, 1, 0);
        grid->addWidget(cbReplacementString, 1, 1);
        grid->addWidget(cbCharacter1, 2, 0, Qt::AlignRight);
        grid->addWidget(cbCharacter2, 2, 1, Qt::AlignRight);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    // Search and replace, append and launch all start hidden; ShowRow or ShowFramesOfProcess shows
    // the one for the selected process.
    frameSearchAndReplace->setVisible(false);

    // Append.
    frameConcatenate = Named(new QGroupBox(this), "frameConcatenate");
    cbAddPageBrake = Named(new QCheckBox(QStringLiteral("Add a Page Break"), frameConcatenate), "cbAddPageBrake");
    cbPlacePathAtTopOfEachFile = Named(
        new QCheckBox(QStringLiteral("Add the file name and path at top of each file appended"), frameConcatenate),
        "cbPlacePathAtTopOfEachFile");
    {
        auto* column = new QVBoxLayout(frameConcatenate);
        TightenFrameLayout(*column);
        column->addWidget(cbAddPageBrake);
        column->addWidget(cbPlacePathAtTopOfEachFile);
    }
    frameConcatenate->setVisible(false);

    // Launch a program.
    frameCommandLine = Named(new QGroupBox(QStringLiteral("  Select Application to run"), this), "frameCommandLine");
    auto* label14 = Caption(frameCommandLine, "Label14", "Application Name");
    cbCommandLine = PathCombo(frameCommandLine, "cbCommandLine");
    cmdLaunchCommandLine = LaunchButton(frameCommandLine, "cmdLaunchCommandLine");
    cmdCommandLineSelectApplication =
        Named(new QPushButton(QStringLiteral("File.."), frameCommandLine), "cmdCommandLineSelectApplication");
    auto* label5 = Caption(frameCommandLine, "Label5", "Command Line Arguments");
    cbCommandLineArguments = PathCombo(frameCommandLine, "cbCommandLineArguments");
    auto* lblWindowState = Caption(frameCommandLine, "lblWindowState", "WindowState");
    // Editable, so a number that matches no entry can be typed; LaunchListData reads either form.
    cbCommandLineWindowState = LaunchList(frameCommandLine, "cbCommandLineWindowState");
    auto* label13 = Caption(frameCommandLine, "Label13", "Thread Priority");
    cbCommandLineThreadPriority = LaunchList(frameCommandLine, "cbCommandLineThreadPriority");
    auto* label19 = Caption(frameCommandLine, "Label19", jobs::kWaitTimeCaption);
    txtCommandLineWaitTimeInSeconds = Named(new QLineEdit(frameCommandLine), "txtCommandLineWaitTimeInSeconds");
    // The wait time is data, so the translation pass leaves it as typed.
    txtCommandLineWaitTimeInSeconds->setProperty(kTagProperty, kTranslateFalse);
    auto* label16 = Caption(frameCommandLine, "Label16", "(Seconds) Use -1 to wait forever");
    // The two long captions break into lines rather than widen the editor past a small screen.
    for (QLabel* longCaption : {label19, label16}) longCaption->setWordWrap(true);
    {
        auto* grid = new QGridLayout(frameCommandLine);
        grid->addWidget(label14, 0, 0);
        // The application path spans columns 1-2 so that the launch and file buttons line up with
        // columns 3 and 4 of the rows below.
        grid->addWidget(cbCommandLine, 0, 1, 1, 2);
        grid->addWidget(cmdLaunchCommandLine, 0, 3);
        grid->addWidget(cmdCommandLineSelectApplication, 0, 4);
        grid->addWidget(label5, 1, 0);
        grid->addWidget(cbCommandLineArguments, 1, 1, 1, 4);
        grid->addWidget(lblWindowState, 2, 0);
        grid->addWidget(cbCommandLineWindowState, 2, 1);
        grid->addWidget(label13, 2, 2);
        grid->addWidget(cbCommandLineThreadPriority, 2, 3, 1, 2);
        grid->addWidget(label19, 3, 0);
        grid->addWidget(txtCommandLineWaitTimeInSeconds, 3, 1);
        grid->addWidget(label16, 3, 2, 1, 3);
    }
}

// Row 0 holds the process and format lists with Do Subfolders. Rows 1 and 2 hold the input and
// output frames, and row 3 holds the process frames.
void SpecialPanel::LayOutFrames(QWidget* label3, QWidget* label10) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(4);
    layout->addWidget(label3, 0, 0);
    layout->addWidget(cbSpecialProcesses, 0, 1);
    layout->addWidget(label10, 0, 2);
    layout->addWidget(cbFileTypeOriginalSpecialized, 0, 3);
    layout->addWidget(cbDoSubfoldersSpecialized, 0, 4);
    layout->addWidget(frameSelectFilesForSpecialProcessing, 1, 0, 1, 5);
    layout->addWidget(frameTargetFileSpecialized, 2, 0, 1, 5);
    // The frames of the processes share one place under the output; the launch frame covers the
    // file and option frames when a program is to be launched.
    layout->addWidget(frameSearchAndReplace, 3, 0, 1, 4);
    // Both frames sit in the same cell; at most one of them is visible for any process, as ShowRow
    // and ShowFramesOfProcess arrange.
    layout->addWidget(frameConcatenate, 3, 0, 1, 4);
    layout->addWidget(frameSpecializedAdvancedOptions, 3, 4, Qt::AlignTop);
    // Spans rows 1-3, over the input, output and process frames. With a filled background and
    // raise() it hides them while a program launch is shown.
    layout->addWidget(frameCommandLine, 1, 0, 3, 5);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    // The empty row 4 takes the spare height, so the frames stay packed at the top.
    layout->setRowStretch(4, 1);
    frameCommandLine->setAutoFillBackground(true);
    frameCommandLine->setVisible(false);
}

// Each list is filled through a ComboCatalogueTarget wrapper. The ignore flag is passed by
// reference to the fill functions.
void SpecialPanel::FillLists() {
    bool& ignore = context_.bIgnoreControlEvents;
    {
        ComboCatalogueTarget target(*cbSpecialProcesses);
        jobs::FillInSpecialProcessesComboBox(target, context_.window, ignore);
    }
    {
        ComboCatalogueTarget target(*cbFileTypeOriginalSpecialized);
        // Also fills clnSP_FileFormatOriginal, which cbOriginalFileSpecialized_Change searches by
        // extension to turn an entry's position into a list index.
        jobs::FillInFileTypeComboBoxSpecialized(target, clnSP_FileFormatOriginal, context_.window, ignore);
    }
    {
        ComboCatalogueTarget target(*cbCommandLineWindowState);
        jobs::FillInCommandLineWindowStateComboBox(target, context_.window, ignore);
    }
    {
        ComboCatalogueTarget target(*cbCommandLineThreadPriority);
        jobs::FillInCommandLineThreadPriorityComboBox(target, context_.window, ignore);
    }
    // Both pickers get the same character list; index 0 is the entry cbCharacter_Click treats as
    // no choice.
    for (QComboBox* picker : {cbCharacter1, cbCharacter2}) {
        ComboCatalogueTarget target(*picker);
        jobs::FillInCharacterSelectionListBox(target, ignore);
    }
}

// Wires every edit to MarkChanged, respecting bIgnoreControlEvents, and wires the buttons to their
// handlers.
void SpecialPanel::ConnectControls() {
    connect(cbSpecialProcesses, &QComboBox::currentIndexChanged, this, [this] { cbSpecialProcesses_Click(); });
    connect(cbOriginalFileSpecialized, &QComboBox::editTextChanged, this,
            [this] { cbOriginalFileSpecialized_Change(); });
    connect(cbTargetFileSpecialized, &QComboBox::editTextChanged, this, [this] {
        // When StripQuotes rewrote the text, this handler stops: setting the clean text raises
        // editTextChanged again, and that call marks the change.
        if (context_.bIgnoreControlEvents || StripQuotes(*cbTargetFileSpecialized)) return;
        context_.MarkChanged();
    });
    // Opening the drop-down of a path list runs the same check as typing in it, so an entry picked
    // from history is also handled.
    connect(static_cast<EditorCombo*>(cbOriginalFileSpecialized), &EditorCombo::droppedDown, this,
            [this] { cbOriginalFileSpecialized_Change(); });
    connect(static_cast<EditorCombo*>(cbTargetFileSpecialized), &EditorCombo::droppedDown, this, [this] {
        if (context_.bIgnoreControlEvents || StripQuotes(*cbTargetFileSpecialized)) return;
        context_.MarkChanged();
    });
    connect(static_cast<EditorCombo*>(cbCommandLine), &EditorCombo::droppedDown, this, [this] {
        if (context_.bIgnoreControlEvents || StripQuotes(*cbCommandLine)) return;
        context_.MarkChanged();
    });
    connect(static_cast<EditorCombo*>(cbFindString), &EditorCombo::droppedDown, this,
            [this] { MarkChangedUnlessIgnored(); });
    connect(cbFileTypeOriginalSpecialized, &QComboBox::currentIndexChanged, this, [this] {
        // A change of index while the list has no entries is ignored, so emptying the list does
        // not count as an edit.
        if (cbFileTypeOriginalSpecialized->count() > 0) MarkChangedUnlessIgnored();
    });
    connect(cbDoSubfoldersSpecialized, &QCheckBox::toggled, this, [this] { MarkChangedUnlessIgnored(); });
    // Also fires when ShowWildcardControls or RefreshFileFolderStandard unchecks the box, which
    // shows the output controls again.
    connect(cbSaveToOriginalFolderSpecialized, &QCheckBox::toggled, this,
            [this] { cbSaveToOriginalFolderSpecialized_Click(); });
    for (QComboBox* changed : {cbFindString, cbReplacementString, cbCommandLineArguments}) {
        connect(changed, &QComboBox::editTextChanged, this, [this] { MarkChangedUnlessIgnored(); });
    }
    // The picker's index goes to cbCharacter_Click, which appends to the matching text box,
    // marking a change through that box's editTextChanged handler.
    connect(cbCharacter1, &QComboBox::currentIndexChanged, this,
            [this] { cbCharacter_Click(*cbCharacter1, *cbFindString); });
    connect(cbCharacter2, &QComboBox::currentIndexChanged, this,
            [this] { cbCharacter_Click(*cbCharacter2, *cbReplacementString); });
    connect(cbCommandLine, &QComboBox::editTextChanged, this, [this] {
        if (context_.bIgnoreControlEvents || StripQuotes(*cbCommandLine)) return;
        context_.MarkChanged();
    });
    // Both signals are connected because the lists are editable: picking an entry changes the
    // index, typing changes only the text.
    for (QComboBox* list : {cbCommandLineWindowState, cbCommandLineThreadPriority}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this] { MarkChangedUnlessIgnored(); });
        connect(list, &QComboBox::editTextChanged, this, [this] { MarkChangedUnlessIgnored(); });
    }
    connect(txtCommandLineWaitTimeInSeconds, &QLineEdit::textChanged, this, [this] { MarkChangedUnlessIgnored(); });

    connect(cmdAdvancedOptionsFenmoor, &QPushButton::clicked, this, [this] { cmdAdvancedOptionsFenmoor_Click(); });
    connect(cmdSelectSourceFileSpecialized, &QPushButton::clicked, this,
            [this] { cmdSelectSourceFileSpecialized_Click(); });
    connect(cmdSelectTargetFileSpecialized, &QPushButton::clicked, this,
            [this] { cmdSelectTargetFileSpecialized_Click(); });
    connect(cmdSelectSourceFolderSpecialized, &QPushButton::clicked, this,
            [this] { cmdSelectSourceFolderSpecialized_Click(); });
    connect(cmdSelectTargetFolderSpecialized, &QPushButton::clicked, this,
            [this] { cmdSelectTargetFolderSpecialized_Click(); });
    connect(cmdCommandLineSelectApplication, &QPushButton::clicked, this,
            [this] { cmdCommandLineSelectApplication_Click(); });
    // The launch buttons hand the current text to the context, which opens that path or the folder
    // it is in.
    connect(cmdLaunchOriginalSpecialized, &QToolButton::clicked, this,
            [this] { context_.OpenPathOrItsFolder(TextOf(*cbOriginalFileSpecialized)); });
    connect(cmdLaunchTargetSpecialized, &QToolButton::clicked, this,
            [this] { context_.OpenPathOrItsFolder(TextOf(*cbTargetFileSpecialized)); });
    connect(cmdLaunchCommandLine, &QToolButton::clicked, this, [this] { cmdLaunchCommandLine_Click(); });
}

void SpecialPanel::MarkChangedUnlessIgnored() {
    if (!context_.bIgnoreControlEvents) context_.MarkChanged();
}

// Returns true only when WithoutDoubleQuotes gave back a different text, which then replaces the
// list's text. Callers use true to stop, since the rewrite raises the change signal again.
bool SpecialPanel::StripQuotes(QComboBox& combo) {
    const std::string text = TextOf(combo);
    const std::string unquoted = jobs::WithoutDoubleQuotes(text);
    if (unquoted == text) return false;
    SetTextOf(combo, unquoted);
    return true;
}

// Text that matches an entry exactly, ignoring case, yields that entry's data. Any other text goes
// to ReadLong, so a typed number keeps its value and other text gives whatever ReadLong returns
// for it.
std::optional<std::int32_t> SpecialPanel::LaunchListData(const QComboBox& combo) const {
    const QString typed = combo.currentText().trimmed();
    const int entry = combo.findText(typed, Qt::MatchFixedString);
    if (entry >= 0) return combo.itemData(entry).toInt();
    // Text that is neither an entry nor a number selects nothing, rather than the entry chosen
    // before it was typed over.
    return jobs::ReadLong(typed.toStdString());
}

// Reads the panel into the structure the job code stores; paths and strings are taken as text and
// the process and format as the selected entries' data.
jobs::SpecialPanelValues SpecialPanel::Values() const {
    jobs::SpecialPanelValues values;
    values.cbSpecialProcesses = SelectedData(*cbSpecialProcesses);
    values.cbFileTypeOriginalSpecialized = SelectedData(*cbFileTypeOriginalSpecialized);
    values.cbOriginalFileSpecialized = TextOf(*cbOriginalFileSpecialized);
    values.cbTargetFileSpecialized = TextOf(*cbTargetFileSpecialized);
    values.cbDoSubfoldersSpecialized = cbDoSubfoldersSpecialized->isChecked();
    values.cbSaveToOriginalFolderSpecialized = cbSaveToOriginalFolderSpecialized->isChecked();
    values.cbFindString = TextOf(*cbFindString);
    values.cbReplacementString = TextOf(*cbReplacementString);
    values.cbCommandLine = TextOf(*cbCommandLine);
    values.cbCommandLineArguments = TextOf(*cbCommandLineArguments);
    // The launch lists go through LaunchListData rather than SelectedData, so a typed number is
    // kept even when no entry has that value.
    values.cbCommandLineThreadPriority = LaunchListData(*cbCommandLineThreadPriority);
    values.cbCommandLineWindowState = LaunchListData(*cbCommandLineWindowState);
    values.txtCommandLineWaitTimeInSeconds = txtCommandLineWaitTimeInSeconds->text().toStdString();
    return values;
}

void SpecialPanel::SetTargetText(const std::string& text) { SetTextOf(*cbTargetFileSpecialized, text); }

// Loads a saved row into the controls. Callers are expected to set bIgnoreControlEvents around it,
// since the setters here raise the signals connected above.
void SpecialPanel::ShowRow(const jobs::LoadedSpecialRow& row) {
    const jobs::SpecialPanelValues& values = row.panel;
    cbDoSubfoldersSpecialized->setChecked(values.cbDoSubfoldersSpecialized);
    // Copies only the SearchAndReplaceSwitches part of the context's settings, and only when the
    // row carries switches; otherwise the current switches stay.
    if (row.switches) static_cast<foundation::SearchAndReplaceSwitches&>(context_.settings) = *row.switches;
    cbSaveToOriginalFolderSpecialized->setChecked(values.cbSaveToOriginalFolderSpecialized);
    // The output controls are hidden while saving to the input folder is on; the checkbox is then
    // shown again because it lives in the same frame.
    SetContainerControlsVisible(*this, *frameTargetFileSpecialized, !values.cbSaveToOriginalFolderSpecialized);
    cbSaveToOriginalFolderSpecialized->setVisible(true);
    // Without the find and replace tag, the two boxes keep their current texts rather than being
    // cleared.
    if (row.bHasFindReplaceTag) {
        SetTextOf(*cbFindString, values.cbFindString);
        SetTextOf(*cbReplacementString, values.cbReplacementString);
    }
    SelectByData(*cbFileTypeOriginalSpecialized, values.cbFileTypeOriginalSpecialized);
    SelectByData(*cbSpecialProcesses, values.cbSpecialProcesses);

    // A row without a process falls to default, which changes no frames.
    switch (values.cbSpecialProcesses.value_or(jobs::SpecialProcessNone)) {
        case jobs::SpecialProcessAppend:
            SetTextOf(*cbOriginalFileSpecialized, values.cbOriginalFileSpecialized);
            SetTextOf(*cbTargetFileSpecialized, values.cbTargetFileSpecialized);
            // Appending names one output file, so the save-to-input-folder box is hidden along
            // with the other process frames.
            ShowAll({cbSaveToOriginalFolderSpecialized, frameCommandLine, frameSearchAndReplace,
                     frameSpecializedAdvancedOptions},
                    false);
            frameConcatenate->setVisible(true);
            break;
        case jobs::SpecialProcessRemoveEmptyLines:
            SetTextOf(*cbOriginalFileSpecialized, values.cbOriginalFileSpecialized);
            SetTextOf(*cbTargetFileSpecialized, values.cbTargetFileSpecialized);
            ShowAll({frameCommandLine, frameSearchAndReplace, frameSpecializedAdvancedOptions, frameConcatenate},
                    false);
            break;
        case jobs::SpecialProcessSearchAndReplace:
            SetTextOf(*cbOriginalFileSpecialized, values.cbOriginalFileSpecialized);
            SetTextOf(*cbTargetFileSpecialized, values.cbTargetFileSpecialized);
            ShowAll({frameCommandLine, frameConcatenate}, false);
            ShowAll({frameSearchAndReplace, frameSpecializedAdvancedOptions}, true);
            break;
        case jobs::SpecialProcessLaunchProgram:
            SetTextOf(*cbCommandLine, values.cbCommandLine);
            SetTextOf(*cbCommandLineArguments, values.cbCommandLineArguments);
            frameSpecializedAdvancedOptions->setVisible(false);
            frameCommandLine->setVisible(true);
            // Brings the launch frame above the input and output frames it overlaps in the grid.
            frameCommandLine->raise();
            for (auto [combo, data] : {std::pair{cbCommandLineThreadPriority, values.cbCommandLineThreadPriority},
                                       std::pair{cbCommandLineWindowState, values.cbCommandLineWindowState}}) {
                // A number typed in earlier shows as typed: the lists accept typed numbers.
                SelectByData(*combo, data);
                // When no entry holds the saved value, the number is put in the edit text. For
                // example, a saved value of 7 that no entry holds shows as "7", and LaunchListData
                // reads it back as 7 if ReadLong parses it.
                if (data && SelectedData(*combo) != data) combo->setEditText(QString::number(*data));
            }
            txtCommandLineWaitTimeInSeconds->setText(QString::fromStdString(values.txtCommandLineWaitTimeInSeconds));
            break;
        default: break;
    }
    // RefreshWildcardLayout may show the save-to-input-folder box for a wildcard input, so the
    // append case hides it again right after.
    RefreshWildcardLayout();
    if (values.cbSpecialProcesses == jobs::SpecialProcessAppend) cbSaveToOriginalFolderSpecialized->setVisible(false);
    RefreshFileFolderGUISpecialized();
}

// Given true when the input text has a '*': a wildcard input allows subfolders and saving beside
// the inputs, and it gets no single output-file picker.
void SpecialPanel::ShowWildcardControls(bool wildcard) {
    cbSaveToOriginalFolderSpecialized->setVisible(wildcard);
    cbDoSubfoldersSpecialized->setVisible(wildcard);
    cmdSelectTargetFileSpecialized->setVisible(!wildcard);
    // Unchecking raises toggled, so the handler shows the output controls again and marks a change
    // unless events are ignored.
    if (!wildcard) cbSaveToOriginalFolderSpecialized->setChecked(false);
}

void SpecialPanel::RefreshWildcardLayout() {
    ShowWildcardControls(cbOriginalFileSpecialized->currentText().contains(u'*'));
}

// The frame switching done when the process changes; unlike ShowRow, it writes no text into the
// controls.
void SpecialPanel::ShowFramesOfProcess() {
    // No selection becomes SpecialProcessNotListed, which falls to default and leaves the frames
    // as they are.
    switch (SelectedData(*cbSpecialProcesses).value_or(jobs::SpecialProcessNotListed)) {
        case jobs::SpecialProcessAppend:
            ShowAll({frameCommandLine, frameSearchAndReplace, frameSpecializedAdvancedOptions}, false);
            frameConcatenate->setVisible(true);
            ShowAll({cmdSelectSourceFileSpecialized, cmdSelectTargetFileSpecialized}, true);
            RefreshFileFolderGUISpecialized();
            break;
        case jobs::SpecialProcessRemoveEmptyLines:
            ShowAll({frameCommandLine, frameSearchAndReplace, frameSpecializedAdvancedOptions, frameConcatenate},
                    false);
            break;
        case jobs::SpecialProcessSearchAndReplace:
            ShowAll({frameCommandLine, frameConcatenate}, false);
            ShowAll({frameSearchAndReplace, frameSpecializedAdvancedOptions}, true);
            break;
        case jobs::SpecialProcessLaunchProgram:
            frameCommandLine->setVisible(true);
            frameCommandLine->raise();
            frameSpecializedAdvancedOptions->setVisible(false);
            break;
        default: break;
    }
}

// Both folder buttons are shown first; the append case then hides the output folder button.
void SpecialPanel::RefreshFileFolderGUISpecialized() {
    ShowAll({cmdSelectSourceFolderSpecialized, cmdSelectTargetFolderSpecialized}, true);
    const bool wildcard = cbOriginalFileSpecialized->currentText().contains(u'*');
    switch (SelectedData(*cbSpecialProcesses).value_or(jobs::SpecialProcessNotListed)) {
        case jobs::SpecialProcessAppend: RefreshFileFolderConcatenate(wildcard); break;
        case jobs::SpecialProcessRemoveEmptyLines:
        case jobs::SpecialProcessSearchAndReplace:
        case jobs::SpecialProcessLaunchProgram: RefreshFileFolderStandard(wildcard); break;
        default: break;
    }
}

// Appending allows Do Subfolders for a wildcard input, as the standard case does.
void SpecialPanel::RefreshFileFolderConcatenate(bool wildcard) {
    // Appending always names one output file: no output folder, no "Save to Input folder".
    cmdSelectTargetFolderSpecialized->setVisible(false);
    ShowAll({cmdSelectSourceFileSpecialized, cmdSelectTargetFileSpecialized}, true);
    cbSaveToOriginalFolderSpecialized->setVisible(false);
    cbDoSubfoldersSpecialized->setVisible(wildcard);
}

// For the three other processes: an output folder is always allowed, and an output file picker
// only when the input names one file.
void SpecialPanel::RefreshFileFolderStandard(bool wildcard) {
    cmdSelectTargetFolderSpecialized->setVisible(true);
    cmdSelectTargetFileSpecialized->setVisible(!wildcard);
    if (!wildcard) cbSaveToOriginalFolderSpecialized->setChecked(false);
    cbSaveToOriginalFolderSpecialized->setVisible(wildcard);
    cbDoSubfoldersSpecialized->setVisible(wildcard);
}

// Runs when the process list changes. The request entry puts the list back and offers to write to
// support; any other entry refreshes the options and marks the change.
void SpecialPanel::cbSpecialProcesses_Click() {
    const bool request = SelectedData(*cbSpecialProcesses) == jobs::SpecialProcessNotListed;
    // Remembered even while events are ignored, so a loaded row's process is the one the request
    // entry returns to.
    if (!request) shownProcess_ = cbSpecialProcesses->currentIndex();
    if (context_.bIgnoreControlEvents) return;
    if (request) {
        // The request entry is no process: the list goes back to the process shown before, whose
        // item stays as it was, neither rearranged nor changed.
        {
            // Blocks signals so that restoring the index does not run this handler again. A
            // negative remembered index falls back to the first entry.
            const QSignalBlocker quiet(cbSpecialProcesses);
            cbSpecialProcesses->setCurrentIndex(std::max(shownProcess_, 0));
        }
        const std::string title = context_.Translate("Special Request");
        if (context_.window.ShowMessageBox(
                context_.Translate("You can request that Brimwell add a special processing feature.  Continue?"), title,
                foundation::BoxButtons::OkCancel, foundation::BoxIcon::None) == foundation::BoxAnswer::Ok) {
            const std::string text =
                context_.Translate(
                    "Please give us a detailed description of what it is you want to have done to the files.") +
                "\n\n EMail to: " + context_.sSupportMailAddress + "\n\n" +
                context_.Translate("Clicking OK will open the EMail software automatically for you.");
            if (context_.window.ShowMessageBox(text, title, foundation::BoxButtons::OkCancel,
                                               foundation::BoxIcon::None) == foundation::BoxAnswer::Ok) {
                // The address is put in a mailto URL, fully encoded, and opened through the
                // context.
                QUrl mail;
                mail.setScheme(QStringLiteral("mailto"));
                mail.setPath(QString::fromStdString(context_.sSupportMailAddress));
                const std::string address = mail.toString(QUrl::FullyEncoded).toStdString();
                context_.Open(address);
            }
        }
        return;
    }
    // The refresh callback is optional and only called when one has been set.
    if (refreshConvertOptionsGUI) refreshConvertOptionsGUI();
    context_.MarkChanged();
}

// Runs on typing in the input list and on opening its drop-down. It refreshes the picker buttons,
// marks a change and may switch the input format to match the extension.
void SpecialPanel::cbOriginalFileSpecialized_Change() {
    if (context_.bIgnoreControlEvents) return;
    // Taking the quotes out runs this handler again with the clean text, which does the rest.
    if (StripQuotes(*cbOriginalFileSpecialized)) return;
    RefreshFileFolderGUISpecialized();
    context_.MarkChanged();
    const std::string text = TextOf(*cbOriginalFileSpecialized);
    // Text without a dot has no extension, so the selected format stays.
    if (text.find('.') == std::string::npos) return;
    const std::string extension = jobs::ExtensionOfText(text);
    const auto selectedType = jobs::TypeCodeOfEntry(TextOf(*cbFileTypeOriginalSpecialized));
    const auto selectedExtension = selectedType ? jobs::FindTheExtension(*selectedType) : std::nullopt;
    // The format is left alone when its extension already matches, so a format chosen by hand for
    // that extension is kept.
    if (selectedExtension && *selectedExtension == extension) return;
    if (const auto position = clnSP_FileFormatOriginal.Find(extension)) {
        // Selecting the format raises currentIndexChanged, which marks the change; an extension
        // missing from the collection leaves the format as it was.
        cbFileTypeOriginalSpecialized->setCurrentIndex(*position);
    }
}

// Unchecking shows the output controls again; checking hides them but keeps the checkbox itself
// visible.
void SpecialPanel::cbSaveToOriginalFolderSpecialized_Click() {
    if (context_.bIgnoreControlEvents) return;
    context_.MarkChanged();
    SetContainerControlsVisible(*this, *frameTargetFileSpecialized, !cbSaveToOriginalFolderSpecialized->isChecked());
    cbSaveToOriginalFolderSpecialized->setVisible(true);
}

// The picker's index is passed as the code to CharacterCodeGroup. Setting it back to 0 runs this
// handler again, where code 0 stops at once.
void SpecialPanel::cbCharacter_Click(QComboBox& picker, QComboBox& text) {
    const int code = picker.currentIndex();
    if (code <= 0) return;
    SetTextOf(text, TextOf(text) + jobs::CharacterCodeGroup(code));
    picker.setCurrentIndex(0);
}

void SpecialPanel::cmdAdvancedOptionsFenmoor_Click() {
    // The options dialog callback may be unset; a true result means the options changed, so the
    // item is marked changed.
    if (context_.showSearchAndReplaceOptions && context_.showSearchAndReplaceOptions()) context_.MarkChanged();
    cbOriginalFileSpecialized->setFocus();
}

std::string SpecialPanel::FilterForProcess() const {
    // Any value other than the three file processes, including no selection, returns an empty
    // filter.
    switch (SelectedData(*cbSpecialProcesses).value_or(0)) {
        case jobs::SpecialProcessAppend:
        case jobs::SpecialProcessRemoveEmptyLines:
        case jobs::SpecialProcessSearchAndReplace: return kDocumentFilter;
        default: return {};
    }
}

void SpecialPanel::cmdSelectSourceFileSpecialized_Click() {
    // The filter index follows the input format, so the picker opens on that format's filter.
    sourceFilterIndex_ = jobs::SpecializedFilterIndexForType(SelectedData(*cbFileTypeOriginalSpecialized));
    const std::string chosen =
        context_.pickers.PickFileInFolder(this, context_.Translate("Select Input"), FilterForProcess(),
                                          sourceFilterIndex_, TextOf(*cbOriginalFileSpecialized));
    // An empty result means nothing was chosen, so the text is kept. Setting it raises the list's
    // change handler like typing does.
    if (!chosen.empty()) SetTextOf(*cbOriginalFileSpecialized, chosen);
}

void SpecialPanel::cmdSelectTargetFileSpecialized_Click() {
    targetFilterIndex_ = jobs::SpecializedFilterIndexForType(SelectedData(*cbFileTypeOriginalSpecialized));
    const std::string chosen =
        context_.pickers.PickFileInFolder(this, context_.Translate("Select Output"), FilterForProcess(),
                                          targetFilterIndex_, TextOf(*cbTargetFileSpecialized));
    if (!chosen.empty()) SetTextOf(*cbTargetFileSpecialized, chosen);
}

void SpecialPanel::cmdSelectSourceFolderSpecialized_Click() {
    // The current text is passed as where the folder picker starts.
    const std::string folder = context_.pickers.PickFolder(this, TextOf(*cbOriginalFileSpecialized));
    // The chosen folder goes through FolderWithMask with an empty mask before it replaces the
    // input text.
    if (!folder.empty()) SetTextOf(*cbOriginalFileSpecialized, FolderWithMask(folder, ""));
}

void SpecialPanel::cmdSelectTargetFolderSpecialized_Click() {
    const std::string folder = context_.pickers.PickFolder(this, TextOf(*cbTargetFileSpecialized));
    if (!folder.empty()) SetTextOf(*cbTargetFileSpecialized, FolderWithMask(folder, ""));
}

void SpecialPanel::cmdCommandLineSelectApplication_Click() {
    const std::string chosen =
        context_.pickers.PickFileInFolder(this, context_.Translate("Select Program To Launch"), kProgramFilter,
                                          applicationFilterIndex_, TextOf(*cbCommandLine));
    if (!chosen.empty()) SetTextOf(*cbCommandLine, chosen);
}

void SpecialPanel::cmdLaunchCommandLine_Click() {
    // Path tokens are expanded before the check, so the message names the expanded path.
    const std::string program = foundation::ExpandPathTokens(TextOf(*cbCommandLine));
    if (!foundation::IsExistingFile(program)) {
        context_.window.ShowMessageBox(context_.Translate("File does not exist:") + "\r\n\r\n" + program,
                                       context_.Translate("Error"), foundation::BoxButtons::Ok,
                                       foundation::BoxIcon::Information);
        return;
    }
    // The file found is the file started: a bare name would otherwise be looked up along PATH.
    std::error_code error;
    const std::filesystem::path found = std::filesystem::absolute(program, error);
    // When absolute() fails, the expanded text is launched as it stands.
    context_.LaunchProgram(error ? program : found.string(), TextOf(*cbCommandLineArguments));
}

}  // namespace ui
