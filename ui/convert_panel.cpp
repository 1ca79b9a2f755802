/*
 * Builds the Convert panel: an input frame and an output frame in a vertical stack, the two type
 * lists filled from the catalogues, then the signal wiring. Typing in either path box runs a
 * change handler that strips double quotes and selects the type entry for the extension through
 * clnVq_FileFormatInput or clnVq_FileFormatOutput; for the input it also proposes an output path.
 * Each handler except the buttons' checks context_.bIgnoreControlEvents first.
 * cbOriginalFile_Change sets that flag itself while it rewrites controls, so its own writes
 * re-enter no handler. The pickers write through SetTextOf, which runs the same change handlers.
 */
#include "ui/convert_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "jobs/conversion_options.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// Picker filters as '|'-separated pairs of description and pattern; cmdSelectSourceFile_Click
// chooses a pair through jobs::SourceFilterIndexForType.
constexpr const char* kSourceFilter =
    "All Files (*.*)|*.*|MS Word (*.docx)|*.docx|MS Word 97-2003 (*.doc)|*.doc|PDF (*.PDF)|*.PDF|Rich Text "
    "Format(*.RTF)|*.RTF|Text (*.txt;*.log;*.dat)|*.txt;*.log;*.dat|HTML (*.htm;*.html)|*.htm;*.html";
// Output filters; cmdSelectTargetFile_Click chooses a pair from the output type list's position
// plus one.
constexpr const char* kTargetFilter =
    "JPEG (*.jpg)|*.jpg|Windows Bitmap (*.bmp)|*.bmp|Tagged Image File Format (*.tif)|*.tif|GIF (*.gif)|*.gif|EMF "
    "(*.emf)|*.emf|J2K (*.j2k)|*.j2k|PCX bitmap format (*.pcx)|*.pcx|Portable Network Graphics (*.png)|*.png|Sun "
    "Rasterfile (*.ras)|*.ras|Targa File (*.tga)|*.tga|Windows Meta File (*.wmf)|*.wmf|PDF (*.PDF)|*.PDF|PDFA "
    "(*.PDF)|*.PDF|All Files (*.*)|*.*";
}  // namespace

ConvertPanel::ConvertPanel(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ConvertPanel"));

    auto* frameSelectOriginal = BuildInputFrame();
    auto* frameSelectTarget = BuildOutputFrame();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frameSelectOriginal);
    layout->addWidget(frameSelectTarget);
    layout->addStretch(1);

    // The lists are filled before ConnectControls, so filling them runs none of the index
    // handlers.
    FillLists();
    ConnectControls();
}

QGroupBox* ConvertPanel::BuildInputFrame() {
    auto* frameSelectOriginal =
        Named(new QGroupBox(QStringLiteral("  Select Input File/Folder and Format to Convert From"), this),
              "frameSelectOriginal");
    lblFileTypeOriginal =
        Named(new QLabel(QStringLiteral("Input File Format"), frameSelectOriginal), "lblFileTypeOriginal");
    cbFileTypeOriginal = Named(new QComboBox(frameSelectOriginal), "cbFileTypeOriginal");
    auto* label1 = Named(new QLabel(QStringLiteral("Input File(s)"), frameSelectOriginal), "Label1");
    cbOriginalFile = PathCombo(frameSelectOriginal, "cbOriginalFile");
    cmdLaunchOriginal = LaunchButton(frameSelectOriginal, "cmdLaunchOriginal");
    cmdSelectSourceFolder =
        Named(new QPushButton(QStringLiteral("Folder.."), frameSelectOriginal), "cmdSelectSourceFolder");
    cmdSelectSourceFile = Named(new QPushButton(QStringLiteral("File.."), frameSelectOriginal), "cmdSelectSourceFile");
    cbDoSubfolders = Named(new QCheckBox(QStringLiteral("Do Subfolders"), frameSelectOriginal), "cbDoSubfolders");
    // Stays hidden until the input holds '*' (ShowWildcardControls).
    cbDoSubfolders->setVisible(false);
    {
        auto* grid = new QGridLayout(frameSelectOriginal);
        TightenFrameLayout(*grid);
        grid->addWidget(lblFileTypeOriginal, 0, 0);
        grid->addWidget(cbFileTypeOriginal, 0, 1);
        // Do Subfolders shares row 0 with the type list and spans the three button columns below
        // it.
        grid->addWidget(cbDoSubfolders, 0, 2, 1, 3);
        grid->addWidget(label1, 1, 0);
        grid->addWidget(cbOriginalFile, 1, 1);
        grid->addWidget(cmdLaunchOriginal, 1, 2);
        grid->addWidget(cmdSelectSourceFolder, 1, 3);
        grid->addWidget(cmdSelectSourceFile, 1, 4);
        // Only the path and type column stretches; labels and buttons keep their size.
        grid->setColumnStretch(1, 1);
    }
    return frameSelectOriginal;
}

QGroupBox* ConvertPanel::BuildOutputFrame() {
    auto* frameSelectTarget =
        Named(new QGroupBox(QStringLiteral("  Select Output File/Folder and Format to Convert to"), this),
              "frameSelectTarget");
    auto* label4 = Named(new QLabel(QStringLiteral("Output File Format"), frameSelectTarget), "Label4");
    cbFileTypeTarget = Named(new QComboBox(frameSelectTarget), "cbFileTypeTarget");
    cmdAdvancedOptions = Named(new QPushButton(QStringLiteral("Options"), frameSelectTarget), "cmdAdvancedOptions");
    cbSaveToOriginalFolder =
        Named(new QCheckBox(QStringLiteral("Save to Input folder"), frameSelectTarget), "cbSaveToOriginalFolder");
    // Hidden, like Do Subfolders, until the input holds '*'.
    cbSaveToOriginalFolder->setVisible(false);
    // frameTargetFile holds the whole output path row, so ticking Save to Input folder hides it as
    // one piece.
    frameTargetFile = Named(new QWidget(frameSelectTarget), "frameTargetFile");
    auto* label2 = Named(new QLabel(QStringLiteral("Output File(s)"), frameTargetFile), "Label2");
    cbTargetFile = PathCombo(frameTargetFile, "cbTargetFile");
    cmdLaunchTarget = LaunchButton(frameTargetFile, "cmdLaunchTarget");
    cmdSelectTargetFolder =
        Named(new QPushButton(QStringLiteral("Folder.."), frameTargetFile), "cmdSelectTargetFolder");
    cmdSelectTargetFile = Named(new QPushButton(QStringLiteral("File.."), frameTargetFile), "cmdSelectTargetFile");
    {
        auto* row = new QHBoxLayout(frameTargetFile);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(label2);
        row->addWidget(cbTargetFile, 1);
        row->addWidget(cmdLaunchTarget);
        row->addWidget(cmdSelectTargetFolder);
        row->addWidget(cmdSelectTargetFile);
        auto* grid = new QGridLayout(frameSelectTarget);
        TightenFrameLayout(*grid);
        grid->addWidget(label4, 0, 0);
        grid->addWidget(cbFileTypeTarget, 0, 1);
        grid->addWidget(cmdAdvancedOptions, 0, 2);
        grid->addWidget(cbSaveToOriginalFolder, 0, 3);
        // The output path row spans all four columns under the type row.
        grid->addWidget(frameTargetFile, 1, 0, 1, 4);
        grid->setColumnStretch(1, 1);
    }
    return frameSelectTarget;
}

void ConvertPanel::FillLists() {
    ComboCatalogueTarget inputs(*cbFileTypeOriginal);
    // Also fills the extension-to-position maps that the change handlers look up.
    jobs::FillInInputFileTypeComboBox(inputs, clnVq_FileFormatInput, context_.window, context_.bIgnoreControlEvents);
    ComboCatalogueTarget outputs(*cbFileTypeTarget);
    jobs::FillInFileOutputTypeComboBox(outputs, clnVq_FileFormatOutput, context_.window, context_.bIgnoreControlEvents);
}

void ConvertPanel::ConnectControls() {
    connect(cbOriginalFile, &QComboBox::editTextChanged, this, [this] { cbOriginalFile_Change(); });
    connect(cbTargetFile, &QComboBox::editTextChanged, this, [this] { cbTargetFile_Change(); });
    for (QComboBox* path : {cbOriginalFile, cbTargetFile}) {
        // Opening either path list's drop-down counts as an edit.
        connect(static_cast<EditorCombo*>(path), &EditorCombo::droppedDown, this,
                [this] { MarkChangedUnlessIgnored(); });
    }
    connect(cbFileTypeOriginal, &QComboBox::currentIndexChanged, this, [this] {
        // count() > 0 skips the index change a list reports while it is empty, as when it is
        // cleared.
        if (cbFileTypeOriginal->count() > 0) MarkChangedUnlessIgnored();
    });
    connect(cbFileTypeTarget, &QComboBox::currentIndexChanged, this, [this] {
        if (cbFileTypeTarget->count() > 0) MarkChangedUnlessIgnored();
    });
    connect(cbDoSubfolders, &QCheckBox::toggled, this, [this] { MarkChangedUnlessIgnored(); });
    // Ticked hides the output row and unticked shows it. While events are ignored the row is left
    // alone, so loaders such as ShowRow set it themselves.
    connect(cbSaveToOriginalFolder, &QCheckBox::toggled, this, [this](bool ticked) {
        if (context_.bIgnoreControlEvents) return;
        context_.MarkChanged();
        frameTargetFile->setVisible(!ticked);
    });
    connect(cmdSelectSourceFile, &QPushButton::clicked, this, [this] { cmdSelectSourceFile_Click(); });
    connect(cmdSelectSourceFolder, &QPushButton::clicked, this, [this] { cmdSelectSourceFolder_Click(); });
    connect(cmdSelectTargetFile, &QPushButton::clicked, this, [this] { cmdSelectTargetFile_Click(); });
    connect(cmdSelectTargetFolder, &QPushButton::clicked, this, [this] { cmdSelectTargetFolder_Click(); });
    connect(cmdLaunchOriginal, &QToolButton::clicked, this, [this] { cmdLaunchOriginal_Click(); });
    connect(cmdLaunchTarget, &QToolButton::clicked, this, [this] { cmdLaunchTarget_Click(); });
    connect(cmdAdvancedOptions, &QPushButton::clicked, this, [this] { cmdAdvancedOptions_Click(); });
}

void ConvertPanel::MarkChangedUnlessIgnored() {
    if (!context_.bIgnoreControlEvents) context_.MarkChanged();
}

// A snapshot for the row writer; the type fields hold the selected entry's data, not its text.
jobs::ConvertPanelValues ConvertPanel::Values() const {
    jobs::ConvertPanelValues values;
    values.cbOriginalFile = TextOf(*cbOriginalFile);
    values.cbFileTypeOriginal = SelectedData(*cbFileTypeOriginal);
    values.cbTargetFile = TextOf(*cbTargetFile);
    values.cbFileTypeTarget = SelectedData(*cbFileTypeTarget);
    values.cbDoSubfolders = cbDoSubfolders->isChecked();
    values.cbSaveToOriginalFolder = cbSaveToOriginalFolder->isChecked();
    return values;
}

void ConvertPanel::SetTargetText(const std::string& text) { SetTextOf(*cbTargetFile, text); }

// The boxes are set before the paths. frameTargetFile is set directly because the Save to Input
// folder handler does nothing while the caller holds bIgnoreControlEvents. The input type list and
// its label are made visible for every row.
void ConvertPanel::ShowRow(const jobs::ConvertPanelValues& values) {
    cbDoSubfolders->setChecked(values.cbDoSubfolders);
    cbSaveToOriginalFolder->setChecked(values.cbSaveToOriginalFolder);
    frameTargetFile->setVisible(!values.cbSaveToOriginalFolder);
    cbFileTypeOriginal->setVisible(true);
    lblFileTypeOriginal->setVisible(true);
    SetTextOf(*cbOriginalFile, values.cbOriginalFile);
    // An entry value that matches nothing keeps the current selection.
    SelectByData(*cbFileTypeOriginal, values.cbFileTypeOriginal);
    SetTextOf(*cbTargetFile, values.cbTargetFile);
    SelectByData(*cbFileTypeTarget, values.cbFileTypeTarget);
    // Last, so the wildcard layout follows the input text just shown; without a '*' it also
    // unticks Save to Input folder.
    RefreshWildcardLayout();
}

void ConvertPanel::ShowWildcardControls(bool wildcard) {
    cbSaveToOriginalFolder->setVisible(wildcard);
    cbDoSubfolders->setVisible(wildcard);
    cmdSelectTargetFile->setVisible(!wildcard);
    // Unticked when the '*' goes, so the box is never ticked while hidden.
    if (!wildcard) cbSaveToOriginalFolder->setChecked(false);
}

void ConvertPanel::RefreshWildcardLayout() { ShowWildcardControls(cbOriginalFile->currentText().contains(u'*')); }

void ConvertPanel::cbOriginalFile_Change() {
    if (context_.bIgnoreControlEvents) return;
    bool& ignore = context_.bIgnoreControlEvents;
    // Held for the rest of the handler, so the text, index and target writes below re-enter none
    // of the panel's handlers; it is cleared at the end, on the only way out.
    ignore = true;
    std::string text = TextOf(*cbOriginalFile);

    const bool wildcard = text.find('*') != std::string::npos;
    ShowWildcardControls(wildcard);
    // The box was just unticked with events ignored, so its handler did not re-show the output
    // row; it is shown here.
    if (!wildcard) frameTargetFile->setVisible(true);

    const std::string unquoted = jobs::WithoutDoubleQuotes(text);
    // The text is rewritten only when cleaning changed it. The old cursor position is clamped to
    // the new length, so 7 in a text that shrinks to 5 becomes 5.
    if (unquoted != text) {
        QLineEdit* edit = cbOriginalFile->lineEdit();
        const int cursor = edit->cursorPosition();
        SetTextOf(*cbOriginalFile, unquoted);
        edit->setCursorPosition(std::min<int>(cursor, static_cast<int>(unquoted.size())));
        text = unquoted;
    }
    // Marked after the cleaning, whatever the extension turns out to be.
    context_.MarkChanged();

    // The type the user chose stays while it fits the extension, so a .txt input keeps "Unicode
    // text" when that was chosen.
    const std::string extension = jobs::ExtensionOfText(text);
    const auto selectedType = jobs::TypeCodeOfEntry(TextOf(*cbFileTypeOriginal));
    const auto selectedExtension = selectedType ? jobs::FindTheExtension(*selectedType) : std::nullopt;
    // With no selected extension, or a different one, the list jumps to the typed extension's
    // entry; an unknown extension leaves the selection as it was.
    if (!selectedExtension || *selectedExtension != extension) {
        if (const auto position = clnVq_FileFormatInput.Find(extension)) cbFileTypeOriginal->setCurrentIndex(*position);
    }

    const auto targetType = jobs::TypeCodeOfEntry(TextOf(*cbFileTypeTarget));
    // A proposal is written only when the output type has an extension and ProposeTargetFile
    // returns one; otherwise the output text stays.
    if (const auto targetExtension = targetType ? jobs::FindTheTargetExtension(*targetType) : std::nullopt) {
        if (const auto proposal = jobs::ProposeTargetFile(text, *targetExtension)) SetTextOf(*cbTargetFile, *proposal);
    }
    ignore = false;
}

void ConvertPanel::cbTargetFile_Change() {
    if (context_.bIgnoreControlEvents) return;
    // Marked before cleaning, so a quoted paste marks the item on both runs.
    context_.MarkChanged();
    const std::string text = TextOf(*cbTargetFile);
    const std::string unquoted = jobs::WithoutDoubleQuotes(text);
    if (unquoted != text) {
        // Runs this handler again with the clean text.
        SetTextOf(*cbTargetFile, unquoted);
        return;
    }
    const std::string extension = jobs::ExtensionOfText(text);
    const auto selectedType = jobs::TypeCodeOfEntry(TextOf(*cbFileTypeTarget));
    const auto selectedExtension = selectedType ? jobs::FindTheTargetExtension(*selectedType) : std::nullopt;
    // The chosen type already fits the extension, so it is kept.
    if (selectedExtension && *selectedExtension == extension) return;
    // This runs without bIgnoreControlEvents set, so the index change also runs the type list's
    // handler and marks the item again; an unknown extension keeps the selection.
    if (const auto position = clnVq_FileFormatOutput.Find(extension)) cbFileTypeTarget->setCurrentIndex(*position);
}

void ConvertPanel::cmdSelectSourceFile_Click() {
    // Recomputed from the selected input type at each click and kept in sourceFilterIndex_ for the
    // picker.
    sourceFilterIndex_ = jobs::SourceFilterIndexForType(SelectedData(*cbFileTypeOriginal));
    const std::string chosen = context_.pickers.PickFileInFolder(
        this, context_.Translate("Select Input"), kSourceFilter, sourceFilterIndex_, TextOf(*cbOriginalFile));
    // An empty result leaves the input as it was; otherwise SetTextOf runs cbOriginalFile_Change,
    // which recognises the type and proposes an output.
    if (!chosen.empty()) SetTextOf(*cbOriginalFile, chosen);
}

void ConvertPanel::cmdSelectTargetFile_Click() {
    // The list's position plus one; an empty list gives -1 + 1 = 0.
    targetFilterIndex_ = cbFileTypeTarget->currentIndex() + 1;
    const std::string chosen = context_.pickers.PickFileInFolder(
        this, context_.Translate("Select Output"), kTargetFilter, targetFilterIndex_, TextOf(*cbTargetFile));
    if (!chosen.empty()) SetTextOf(*cbTargetFile, chosen);
}

void ConvertPanel::cmdSelectSourceFolder_Click() {
    const std::string folder = context_.pickers.PickFolder(this, TextOf(*cbOriginalFile));
    if (folder.empty()) return;
    // The mask depends on the conversion method: the text-control method uses the selected input
    // type's extension (type 0 when none is selected), the Word method uses *.DOC, and any other
    // method leaves the input unchanged after the picker.
    const std::int32_t method = context_.settings.lConversionMethod;
    if (method == jobs::ConversionMethodTextControl) {
        const auto type = SelectedData(*cbFileTypeOriginal);
        SetTextOf(*cbOriginalFile, FolderWithMask(folder, jobs::GetExtensionForTXFormat(type.value_or(0), true)));
    } else if (method == jobs::ConversionMethodWord) {
        SetTextOf(*cbOriginalFile, FolderWithMask(folder, "*.DOC"));
    }
}

void ConvertPanel::cmdSelectTargetFolder_Click() {
    const std::string folder = context_.pickers.PickFolder(this, TextOf(*cbTargetFile));
    if (folder.empty()) return;
    const auto type = SelectedData(*cbFileTypeTarget);
    // The mask follows the selected output type; with none selected, type 0 is used.
    SetTextOf(*cbTargetFile, FolderWithMask(folder, jobs::GetExtensionForImageType(type.value_or(0), true)));
}

void ConvertPanel::cmdLaunchOriginal_Click() { context_.OpenPathOrItsFolder(TextOf(*cbOriginalFile)); }

void ConvertPanel::cmdLaunchTarget_Click() { context_.OpenPathOrItsFolder(TextOf(*cbTargetFile)); }

void ConvertPanel::cmdAdvancedOptions_Click() {
    // Without the hook the button does nothing.
    if (!context_.showImageOptions) return;
    // Works on a copy, so the settings change only when the dialog returns a different record; an
    // unchanged record leaves the item clean.
    std::string sDataTransfer = context_.settings.sImageConversionOptions;
    context_.showImageOptions(sDataTransfer);
    if (sDataTransfer == context_.settings.sImageConversionOptions) return;
    context_.settings.sImageConversionOptions = sDataTransfer;
    // Marked dirty and stored at once through conversionJobUpdate instead of waiting like the
    // other edits; the hook's result is not used here.
    context_.bCurrentActionItemDirty = true;
    if (conversionJobUpdate) conversionJobUpdate();
}

}  // namespace ui
