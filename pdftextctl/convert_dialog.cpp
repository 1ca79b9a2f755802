/*
 * Builds a modal dialog that converts one PDF into a text or HTML file through a Siftx control,
 * sending every visible side effect (message boxes, the password prompt, the busy pointer, opening
 * files) through the DialogHost. The constructor lays out the widgets and wires each button to a
 * private handler. It then fills the type list and loads the two recent-path lists, which also
 * selects the control's current target type. Convert refreshes the recent lists from the edit
 * texts, and PerformConversionItemSiftx pushes the paths and type into the control, retries once
 * with a prompted password and turns the outcome into a result code. SaveIniFile runs once, from
 * done() or the destructor, whichever comes first.
 */
#include "pdftextctl/convert_dialog.h"

#include <dirent.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "foundation/utilities.h"
#include "pdftextctl/advanced_dialog.h"
#include "pdftextctl/dialog_host.h"
#include "platform/ini/ini.h"
#include "widgets/form_helpers.h"
#include "widgets/pickers.h"

namespace pdftextctl {
namespace {

// 6000 twips: narrower, the path boxes would have no room left beside their buttons.
constexpr int kMinimumWidth = 400;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Both path boxes take typed paths; NoInsert keeps Enter from adding the typed text to the
// drop-down, so the items come only from the recent-path lists.
QComboBox* PathCombo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// Tool button for the launch and browse actions; a null toolTip leaves the button without one,
// which is how both browse buttons are built.
QToolButton* PictureButton(const char* name, const char* text, const char* toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    if (toolTip != nullptr) button->setToolTip(toolTip);
    return button;
}

}  // namespace

// thread_local, so each thread keeps its own index, starting at 0, and it survives from one dialog
// to the next on that thread. It is returned by reference so the file picker can store the filter
// the user last chose.
int& frmConvertPDFDialog::SharedFilterIndex() {
    thread_local int filterIndex = 0;
    return filterIndex;
}

// pagyx and host are held by reference, so both must outlive the dialog; the destructor still
// reaches pagyx_ through SaveIniFile.
frmConvertPDFDialog::frmConvertPDFDialog(Siftx& pagyx, DialogHost& host, QWidget* parent)
    : QDialog(parent), pagyx_(pagyx), host_(host) {
    setObjectName("frmConvertPDFDialog");
    setWindowTitle("Convert PDF to Text");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* frameSelectOriginal = new QGroupBox("Select Original File", this);
    frameSelectOriginal->setObjectName("frameSelectOriginal");
    auto* originalLayout = new QGridLayout(frameSelectOriginal);
    originalLayout->addWidget(new QLabel("Original File(s)", frameSelectOriginal), 0, 0);
    originalLayout->addWidget(new QLabel("e.g. /home/user/Documents/report.pdf", frameSelectOriginal), 0, 1);
    cbOriginalFile_ = PathCombo("cbOriginalFile", frameSelectOriginal);
    auto* cmdLaunchOriginal =
        PictureButton("cmdLaunchOriginal", ">", "Open selected File in default application", frameSelectOriginal);
    auto* cmdSelectSourceFile = PictureButton("cmdSelectSourceFile", "...", nullptr, frameSelectOriginal);
    originalLayout->addWidget(cbOriginalFile_, 1, 0, 1, 2);
    originalLayout->addWidget(cmdLaunchOriginal, 1, 2);
    originalLayout->addWidget(cmdSelectSourceFile, 1, 3);
    layout->addWidget(frameSelectOriginal);

    auto* frameSelectTarget = new QGroupBox("Select Target File", this);
    frameSelectTarget->setObjectName("frameSelectTarget");
    auto* targetLayout = new QGridLayout(frameSelectTarget);
    targetLayout->addWidget(new QLabel("Convert to File Format", frameSelectTarget), 0, 0);
    cbFileTypeTarget_ = new QComboBox(frameSelectTarget);
    cbFileTypeTarget_->setObjectName("cbFileTypeTarget");
    targetLayout->addWidget(cbFileTypeTarget_, 0, 1);
    auto* cmdAdvanced = new QPushButton("&Advanced", frameSelectTarget);
    cmdAdvanced->setObjectName("cmdAdvanced");
    targetLayout->addWidget(cmdAdvanced, 0, 2);
    auto* frameTargetFile = new QWidget(frameSelectTarget);
    frameTargetFile->setObjectName("frameTargetFile");
    auto* pathLayout = new QGridLayout(frameTargetFile);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->addWidget(new QLabel("Target File(s)", frameTargetFile), 0, 0);
    pathLayout->addWidget(new QLabel("e.g. /home/user/Documents/report.txt", frameTargetFile), 0, 1);
    cbTargetFile_ = PathCombo("cbTargetFile", frameTargetFile);
    auto* cmdLaunchTarget =
        PictureButton("cmdLaunchTarget", ">", "Open selected File in default application", frameTargetFile);
    auto* cmdSelectTargetFile = PictureButton("cmdSelectTargetFile", "...", nullptr, frameTargetFile);
    pathLayout->addWidget(cbTargetFile_, 1, 0, 1, 2);
    pathLayout->addWidget(cmdLaunchTarget, 1, 2);
    pathLayout->addWidget(cmdSelectTargetFile, 1, 3);
    // The target path row sits in its own margin-free widget, so it spans all three columns under
    // the type list and the Advanced button.
    targetLayout->addWidget(frameTargetFile, 1, 0, 1, 3);
    layout->addWidget(frameSelectTarget);

    auto* buttons = new QHBoxLayout();
    cbNotifyWhenDone_ = new QCheckBox("Notify When Completed", this);
    cbNotifyWhenDone_->setObjectName("cbNotifyWhenDone");
    auto* cmdConvert = new QPushButton("&Convert", this);
    cmdConvert->setObjectName("cmdConvert");
    // Being the default button, Convert runs when the user presses Enter in the dialog.
    cmdConvert->setDefault(true);
    auto* cmdDone = new QPushButton("&Done", this);
    cmdDone->setObjectName("cmdDone");
    buttons->addWidget(cbNotifyWhenDone_);
    buttons->addStretch();
    buttons->addWidget(cmdConvert);
    buttons->addWidget(cmdDone);
    layout->addLayout(buttons);
    // The minimum width and the resizeEvent check keep the same 400-pixel floor; the starting size
    // is wider than that floor.
    setMinimumWidth(kMinimumWidth);
    resize(567, 229);  // 8505 x 3435 twips

    connect(cmdConvert, &QPushButton::clicked, this, [this] { Convert(); });
    // Done goes through reject(), and therefore through done(), so closing this way also writes
    // the settings.
    connect(cmdDone, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdLaunchOriginal, &QToolButton::clicked, this, [this] { Launch(*cbOriginalFile_); });
    connect(cmdLaunchTarget, &QToolButton::clicked, this, [this] { Launch(*cbTargetFile_); });
    connect(cmdSelectSourceFile, &QToolButton::clicked, this, [this] { PickSource(); });
    connect(cmdSelectTargetFile, &QToolButton::clicked, this, [this] { PickTarget(); });
    connect(cmdAdvanced, &QPushButton::clicked, this, [this] { ShowAdvanced(); });

    // The type list must be filled before ReadIniFile, because its UpdateGUI selects an entry by
    // matching item data; on an empty list nothing could be selected.
    FillInFileTypeComboBoxSiftx(*cbFileTypeTarget_);
    ReadIniFile();
}

// Covers a dialog that is destroyed without being closed; after done() has run, the saved_ flag
// makes this call return at once.
frmConvertPDFDialog::~frmConvertPDFDialog() { SaveIniFile(); }

// Each item carries the control's type number as its data, so the on-screen order (HTML at index
// 0, Text at index 1) is independent of the numbering. Text stays selected until UpdateGUI finds
// the control's type.
void frmConvertPDFDialog::FillInFileTypeComboBoxSiftx(QComboBox& cb1) {
    cb1.clear();
    cb1.addItem("[2] As HTML (HTM)", 2);
    cb1.addItem("[1] As Text", 1);
    cb1.setCurrentIndex(1);
}

// Each recent list holds up to 20 paths in the control's user settings file, under mruSource and
// mruTarget.
void frmConvertPDFDialog::ReadIniFile() {
    mruSource_.Setup(20, pagyx_.StateFileUser(), "mruSource", "");
    ui::FillMRUComboBox(*cbOriginalFile_, mruSource_, bIgnoreControlEvents_);
    mruTarget_.Setup(20, pagyx_.StateFileUser(), "mruTarget", "");
    ui::FillMRUComboBox(*cbTargetFile_, mruTarget_, bIgnoreControlEvents_);
    UpdateGUI();
}

void frmConvertPDFDialog::SaveIniFile() {
    // Both done() and the destructor call this; the flag makes only the first call do any work.
    if (saved_) return;
    saved_ = true;
    mruSource_.ShutDown();
    mruTarget_.ShutDown();
    platform::ini::WriteProfileString(pagyx_.StateFileUser(), "frmMain", "cbFileTypeTarget.ListIndex",
                                      std::to_string(cbFileTypeTarget_->currentIndex()));
}

// Selects the entry whose item data equals the control's target type: type 2 selects index 0 and
// type 1 selects index 1. A type with no entry, such as 7, leaves the selection as it was.
void frmConvertPDFDialog::UpdateGUI() {
    for (int position = 0; position < cbFileTypeTarget_->count(); ++position) {
        if (cbFileTypeTarget_->itemData(position).toLongLong() == pagyx_.TargetFileType()) {
            cbFileTypeTarget_->setCurrentIndex(position);
            return;
        }
    }
}

// Both edit texts are read before any refill, because refilling a combo from its list can change
// what it shows. Each path is added once, then the box is refilled and the typed text is written
// back.
void frmConvertPDFDialog::UpdateMRUs() {
    const QString source = cbOriginalFile_->currentText();
    const QString target = cbTargetFile_->currentText();
    mruSource_.AddUniqueItemToCollection(source.toStdString());
    ui::FillMRUComboBox(*cbOriginalFile_, mruSource_, bIgnoreControlEvents_);
    cbOriginalFile_->setEditText(source);
    mruTarget_.AddUniqueItemToCollection(target.toStdString());
    ui::FillMRUComboBox(*cbTargetFile_, mruTarget_, bIgnoreControlEvents_);
    cbTargetFile_->setEditText(target);
}

long frmConvertPDFDialog::PerformConversionItemSiftx() {
    lastFailure_.clear();
    const std::string source = cbOriginalFile_->currentText().toStdString();
    const std::string target = cbTargetFile_->currentText().toStdString();
    const std::string passwordUser = pagyx_.PasswordUser();
    const std::string passwordOwner = pagyx_.PasswordOwner();
    // Records whether the control's passwords were overwritten; the saved ones are put back only
    // in that case.
    bool prompted = false;
    long result = 0;
    try {
        for (int attempt = 1;; ++attempt) {
            // Every attempt writes the source, target and type again, so the retry differs from
            // the first try only in its passwords.
            pagyx_.SetInputFile(source);
            pagyx_.SetOutputFile(target);
            pagyx_.SetTargetFileType(cbFileTypeTarget_->currentData().toLongLong());
            result = pagyx_.ConvertPDFToFile();
            // The file check runs before the password test, so a -100 result never leads to a
            // prompt.
            if (result == 0 && !foundation::IsExistingFile(target)) result = -100;
            // Only -7 and -8 lead to a prompt; any other result, success included, ends the loop
            // after the first attempt.
            if (result != -7 && result != -8) break;
            // Trace: attempt 1 returns -7, the user is prompted and attempt 2 runs. If attempt 2
            // returns 0 and the file exists, the result is 0; if it returns -7 or -8 again, the
            // result becomes -3 and no second prompt appears.
            if (attempt == 2) {
                result = -3;
                break;
            }
            // The typed text may be either password: it opens an encrypted PDF as the user
            // password, and lifts a copy restriction as the owner password.
            const std::string typed =
                host_.InputPassword(source + "\nis password protected.\nPlease enter a valid password", "Password");
            pagyx_.SetPasswordUser(typed);
            pagyx_.SetPasswordOwner(typed);
            prompted = true;
        }
    } catch (const std::exception& error) {
        // If the exception's message is empty, the generic text is used instead, so lastFailure_
        // is never empty after a caught exception.
        lastFailure_ = *error.what() != '\0' ? error.what() : "Pagyx: Failed to convert";
        result = -11;
    } catch (...) {
        lastFailure_ = "Pagyx: Failed to convert";
        result = -11;
    }
    // A typed password serves this conversion only: it is not kept, so it never reaches the settings file.
    if (prompted) {
        // These lines run after the try block, so the saved passwords are restored even when the
        // retry threw.
        pagyx_.SetPasswordUser(passwordUser);
        pagyx_.SetPasswordOwner(passwordOwner);
    }
    return result;
}

void frmConvertPDFDialog::Convert() {
    host_.ShowBusyPointer(true);
    // The recent lists are updated before converting, so even a failed conversion records its
    // paths.
    UpdateMRUs();
    const long result = PerformConversionItemSiftx();
    if (cbNotifyWhenDone_->isChecked()) {
        const std::string text =
            result != 0 ? "Failure!: " + (lastFailure_.empty() ? pagyx_.ErrorString() : lastFailure_) : "Success!";
        host_.ShowMessageBox(text, "", foundation::BoxButtons::Ok, foundation::BoxIcon::None);
        host_.Beep();
    }
    host_.ShowBusyPointer(false);
}

bool frmConvertPDFDialog::FolderExistsByDir(const std::string& path) {
    // Backslashes become slashes and a trailing slash is added, so "docs\out" is tried as
    // "docs/out/". Success means opendir could open it; the handle is closed at once.
    std::string folder = path;
    for (char& c : folder) {
        if (c == '\\') c = '/';
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return false;
    ::closedir(listing);
    return true;
}

void frmConvertPDFDialog::Launch(const QComboBox& combo) {
    const std::string path = combo.currentText().toStdString();
    // A path that is neither an existing file nor a listable folder produces an information box
    // naming it instead of a launch.
    if (foundation::IsExistingFile(path) || FolderExistsByDir(path)) {
        host_.OpenWithDefaultProgram(path);
    } else {
        host_.ShowMessageBox("File/Folder does not exist:\n\n" + path, "Error", foundation::BoxButtons::Ok,
                             foundation::BoxIcon::Information);
    }
}

void frmConvertPDFDialog::PickSource() {
    // The filter string is made of description|pattern pairs. An empty result, as from a cancel,
    // leaves the box unchanged; the shared filter index is passed by reference, so the choice made
    // here carries over to the other picker.
    const std::string path = ui::PickFileInFolder(this, "Select Original", "Adobe Acrobat (*.PDF)|*.PDF",
                                                  SharedFilterIndex(), cbOriginalFile_->currentText().toStdString());
    if (!path.empty()) cbOriginalFile_->setEditText(Q(path));
}

void frmConvertPDFDialog::PickTarget() {
    // Three filters; in the test, picking the second (HTML) leaves the shared index at 2, which
    // the source picker then receives.
    const std::string path = ui::PickFileInFolder(
        this, "Select Target",
        "Text (*.TXT;*.C;*.cpp etc)|*.TXT;*.C;*.cpp;*.frm|HTML (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*",
        SharedFilterIndex(), cbTargetFile_->currentText().toStdString());
    if (!path.empty()) cbTargetFile_->setEditText(Q(path));
}

void frmConvertPDFDialog::ShowAdvanced() {
    // The advanced dialog works on the same control and may change its target type; UpdateGUI then
    // moves the type list to match.
    frmConvertPDFAdvancedDialog advanced(pagyx_, host_, this);
    advanced.exec();
    UpdateGUI();
}

void frmConvertPDFDialog::done(int result) {
    // Closing through accept, reject or done writes the settings before the base class hides the
    // dialog.
    SaveIniFile();
    QDialog::done(result);
}

void frmConvertPDFDialog::resizeEvent(QResizeEvent* event) {
    // A resize below 400 pixels wide is answered with a resize back to 400 at the same height; the
    // base handler still receives the original event.
    if (event->size().width() < kMinimumWidth) resize(kMinimumWidth, event->size().height());
    QDialog::resizeEvent(event);
}

}  // namespace pdftextctl
