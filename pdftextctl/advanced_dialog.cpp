/*
 * Builds the Advanced Settings dialog over a Siftx control and moves values between its fields and
 * the control. ShowControlInFields fills the fields from the control, and ApplyFieldsToControl
 * writes them back. Apply, Reload, a picked file, a chosen recent file and Restore Defaults each
 * change the control and then refill the fields. The bLoading_ flag, raised by Loading guards,
 * marks changes made by the code itself, so MarkSettingsChanged enables Apply only for user edits.
 * The recent-files list is filled at construction and shut down once, at whichever comes first of
 * done and destruction.
 */
#include "pdftextctl/advanced_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <optional>
#include <vector>

#include "foundation/utilities.h"
#include "pdftextctl/dialog_host.h"
#include "pdftextctl/thresholds.h"
#include "widgets/dialog_support.h"
#include "widgets/form_helpers.h"
#include "widgets/pickers.h"

namespace pdftextctl {
namespace {

using enum Threshold;

// One titled group of threshold boxes: the tab it goes on, its title, and a label with its
// threshold for each box.
struct ThresholdFrame {
    const char* tab;
    const char* frame;
    std::vector<std::pair<const char*, Threshold>> boxes;
};

// The order here is the order in which BuildTabs lays the groups out, three to a row within each
// tab.
const std::vector<ThresholdFrame>& ThresholdFrames() {
    static const std::vector<ThresholdFrame> frames = {
        {"Word", "Inter-word spacing", {{"Minimum", tsWordMinSpaceWidth}, {"Maximum", tsWordMaxSpaceWidth}}},
        {"Word",
         "Default Word Space Width",
         {{"Minimum", tsWordDefMinSpaceWidth}, {"Maximum", tsWordDefMaxSpaceWidth}}},
        {"Word", "Duplicate Removal", {{"Max Delta X", tsSetDupMaxDeltaX}, {"Max Delta Y", tsSetDupMaxDeltaY}}},
        {"Line", "LINE: Text Overlap Slack", {{"Slack", tsLineOverlapSlack}}},
        {"Line", "LINE: Maximum Baseline Delta", {{"Delta", tsLineMaxBaselineDelta}}},
        {"Line", "Line: Multiple Fonts on the same line", {{"Maximum Font Size Ratio", tsLineMaxFontSizeRatio}}},
        {"Line", "LINE: Minimum Delta X", {{"Delta", tsLineMinDeltaX}}},
        {"Line",
         "LINE: Minimum Subscript Overlap",
         {{"Subscript", tsLineMinSubscriptOverlap}, {"Superscript", tsLineMinSuperscriptOverlap}}},
        {"Line",
         "LINE: Minimum Subscript Font Size Ratio",
         {{"Subscript Min", tsLineMinSubscriptFontSizeRatio},
          {"Subscript Max", tsLineMaxSubscriptFontSizeRatio},
          {"Superscript Min", tsLineMinSuperscriptFontSizeRatio},
          {"Superscript Max", tsLineMaxSuperscriptFontSizeRatio}}},
        {"Line",
         "LINE: Maximum Delta X",
         {{"Subscript", tsLineMaxSubscriptDeltaX}, {"Superscript", tsLineMaxSuperscriptDeltaX}}},
        {"Block", "BLOCK: Max Spacing", {{"Max Spacing", tsBlockMaxSpacing}}},
        {"Block", "BLOCK: Maximum Font Size Ratio", {{"Ratio", tsBlockMaxFontSizeRatio}}},
        {"Block", "BLOCK: Overlap Slack", {{"Slack", tsBlockkOverlapSlack}}},
        {"Block", "BLOCK: Flow Maximum Delta Y", {{"Delta", tsFlowMaxDeltaY}}},
    };
    return frames;
}

// Gives the loading flag back its earlier value on every way out.
class Loading {
public:
    // Saves the flag's value and raises it. The destructor restores the saved value, so nested
    // guards keep the flag raised until the outermost one ends.
    explicit Loading(bool& flag) : flag_(flag), earlier_(flag) { flag_ = true; }
    ~Loading() { flag_ = earlier_; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

private:
    bool& flag_;
    const bool earlier_;
};

// Gives a whole number after trimming. It gives nothing when the text is empty, holds anything but
// digits with an optional leading minus, or does not fit in a long: " 12 " gives 12, while "1.5"
// and "x" give nothing.
std::optional<long> WholeNumber(const QString& text) {
    const std::string plain = text.trimmed().toStdString();
    long value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (plain.empty() || error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The control's "no password" is a single blank; a masked field would show it as one typed
// character, so it shows as an empty field, and an empty field gives the blank back.
QString ShownPassword(const std::string& password) { return password == " " ? QString() : Q(password); }
std::string AppliedPassword(const QString& field) { return field.isEmpty() ? std::string(" ") : field.toStdString(); }

// Names each box so it can be found by name; a threshold box takes its threshold's own name.
QLineEdit* NamedBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

// Builds the General tab, the three threshold tabs and the settings-file frame, and connects the
// handlers. It then loads the recent list and the control's values, with Apply left disabled.
frmConvertPDFAdvancedDialog::frmConvertPDFAdvancedDialog(Siftx& pagyx, DialogHost& host, QWidget* parent)
    : QDialog(parent), pagyx_(pagyx), host_(host) {
    setObjectName("frmConvertPDFAdvancedDialog");
    setWindowTitle("Advanced Settings");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("SSTab1");
    layout->addWidget(tabs_);

    // ---- General ----
    auto* general = new QWidget(tabs_);
    auto* generalLayout = new QGridLayout(general);
    auto* typeFrame = new QGroupBox("Convert to File Type", general);
    auto* typeLayout = new QVBoxLayout(typeFrame);
    rbTextOutput_ = new QRadioButton("&Text Output", typeFrame);
    rbTextOutput_->setObjectName("rbTextOutput");
    rbHTMLOutput_ = new QRadioButton("HTML Output", typeFrame);
    rbHTMLOutput_->setObjectName("rbHTMLOutput");
    typeLayout->addWidget(rbTextOutput_);
    typeLayout->addWidget(rbHTMLOutput_);
    generalLayout->addWidget(typeFrame, 0, 0);

    auto* pagesFrame = new QGroupBox("Specify Pages", general);
    auto* pagesLayout = new QVBoxLayout(pagesFrame);
    cbSpecifyPageRange_ = new QCheckBox("Specify &Pages to convert", pagesFrame);
    cbSpecifyPageRange_->setObjectName("cbSpecifyPageRange");
    pagesLayout->addWidget(cbSpecifyPageRange_);
    framePageRange_ = new QFrame(pagesFrame);
    framePageRange_->setObjectName("framePageRange");
    auto* rangeLayout = new QFormLayout(framePageRange_);
    txtPageFrom_ = NamedBox("txtPageFrom", framePageRange_);
    txtPageTo_ = NamedBox("txtPageTo", framePageRange_);
    rangeLayout->addRow("From Page", txtPageFrom_);
    rangeLayout->addRow("To Page", txtPageTo_);
    // The page fields stay hidden until the check box or the control's stored page range shows
    // them.
    framePageRange_->setVisible(false);
    pagesLayout->addWidget(framePageRange_);
    generalLayout->addWidget(pagesFrame, 1, 0);

    auto* passwordsFrame = new QGroupBox("Passwords", general);
    auto* passwordsLayout = new QFormLayout(passwordsFrame);
    txtUserPW_ = NamedBox("txtUserPW", passwordsFrame);
    txtOwnerPW_ = NamedBox("txtOwnerPW", passwordsFrame);
    txtUserPW_->setEchoMode(QLineEdit::Password);
    txtOwnerPW_->setEchoMode(QLineEdit::Password);
    passwordsLayout->addRow("User Password", txtUserPW_);
    passwordsLayout->addRow("Owner Password", txtOwnerPW_);
    generalLayout->addWidget(passwordsFrame, 0, 1);

    auto* pageEndFrame = new QGroupBox("Insert String at End of Each Page", general);
    auto* pageEndLayout = new QVBoxLayout(pageEndFrame);
    pageEndLayout->addWidget(new QLabel("Place this string at the end of each page", pageEndFrame));
    txtEndOfPageString_ = NamedBox("txtEndOfPageString", pageEndFrame);
    pageEndLayout->addWidget(txtEndOfPageString_);
    pageEndLayout->addWidget(new QLabel("NOTE: Maximum of 500 characters", pageEndFrame));
    generalLayout->addWidget(pageEndFrame, 1, 1);
    tabs_->addTab(general, "General");

    // Runs before the handlers are connected, since that loop needs every threshold box already
    // stored in thresholdBoxes_.
    BuildTabs();

    // ---- Current Settings File ----
    auto* fileFrame = new QGroupBox("Current Settings File", this);
    auto* fileLayout = new QGridLayout(fileFrame);
    cbStateFileUser_ = new QComboBox(fileFrame);
    cbStateFileUser_->setObjectName("cbStateFileUser");
    cbStateFileUser_->setEditable(true);
    cbStateFileUser_->setInsertPolicy(QComboBox::NoInsert);
    cbStateFileUser_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long recent path must not widen the dialog past its design.
    ui::KeepComboWidthToLayout(*cbStateFileUser_);
    auto* cmdSelectSettingsFile = new QToolButton(fileFrame);
    cmdSelectSettingsFile->setObjectName("cmdSelectSettingsFile");
    cmdSelectSettingsFile->setText("...");
    fileLayout->addWidget(cbStateFileUser_, 0, 0, 1, 4);
    fileLayout->addWidget(cmdSelectSettingsFile, 0, 4);
    auto* cmdLoadSettings = new QPushButton("&Reload File", fileFrame);
    cmdLoadSettings->setObjectName("cmdLoadSettings");
    cmdApply_ = new QPushButton("Apply/&Save Settings", fileFrame);
    cmdApply_->setObjectName("cmdApply");
    // Apply starts disabled and is enabled only by MarkSettingsChanged, a picked file that does
    // not exist yet, or Restore Defaults.
    cmdApply_->setEnabled(false);
    auto* cmdRestore = new QPushButton("Restor&e Defaults", fileFrame);
    cmdRestore->setObjectName("cmdRestoreDefaultTextSettings");
    auto* cmdDone = new QPushButton("&Done", fileFrame);
    cmdDone->setObjectName("cmdDone");
    cmdDone->setDefault(true);
    fileLayout->addWidget(cmdLoadSettings, 1, 0);
    fileLayout->addWidget(cmdApply_, 1, 1);
    fileLayout->addWidget(cmdRestore, 1, 2);
    fileLayout->addWidget(cmdDone, 1, 3, 1, 2);
    layout->addWidget(fileFrame);
    resize(607, 359);  // 9105 x 5385 twips

    // ---- Handlers ----
    connect(rbTextOutput_, &QRadioButton::clicked, this, [this] { MarkSettingsChanged(); });
    connect(rbHTMLOutput_, &QRadioButton::clicked, this, [this] { MarkSettingsChanged(); });
    connect(cbSpecifyPageRange_, &QCheckBox::clicked, this, [this](bool checked) {
        framePageRange_->setVisible(checked);
        MarkSettingsChanged();
    });
    for (QLineEdit* box : {txtPageFrom_, txtPageTo_, txtUserPW_, txtOwnerPW_, txtEndOfPageString_}) {
        connect(box, &QLineEdit::textChanged, this, [this] { MarkSettingsChanged(); });
    }
    for (QLineEdit* box : thresholdBoxes_) {
        connect(box, &QLineEdit::textChanged, this, [this] { MarkSettingsChanged(); });
    }
    connect(cmdApply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(cmdLoadSettings, &QPushButton::clicked, this, [this] { LoadSettingsFileFromCombo(); });
    connect(cmdRestore, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
    connect(cmdSelectSettingsFile, &QToolButton::clicked, this, [this] { PickSettingsFile(); });
    // Done rejects, so closing this way applies nothing; done() still shuts the recent list down.
    connect(cmdDone, &QPushButton::clicked, this, [this] { reject(); });
    connect(cbStateFileUser_, &QComboBox::activated, this, [this](int index) { ChooseRecentFile(index); });

    // ---- Loading ----
    {
        // The combo is refilled under the guard, so the items it adds count neither as edits nor
        // as choices of a recent file.
        const Loading loading(bLoading_);
        mruStateFileUser_.Setup(20, Siftx::RootSettingsIni(), "mruStateFileUser", "");
        ui::FillMRUComboBox(*cbStateFileUser_, mruStateFileUser_, bLoading_);
    }
    ShowControlInFields();
    {
        const Loading loading(bLoading_);
        // The edit text is set after the list is filled, so the combo shows the control's current
        // settings file rather than a list entry.
        cbStateFileUser_->setEditText(Q(pagyx_.StateFileUser()));
    }
}

// Writes the recent list if no close has done so already.
frmConvertPDFAdvancedDialog::~frmConvertPDFAdvancedDialog() { ShutDownList(); }

void frmConvertPDFAdvancedDialog::BuildTabs() {
    const char* notes[] = {
        "NOTE: These settings should only be changed if your output is not correct.  Please refer to the "
        "documentation for details.",
        "NOTE: These settings should only be changed if your output is not correct.  Please refer to the "
        "documentation for details.",
        "NOTE: These settings should only be changed if the output is not correct.  Please refer to the "
        "documentation for details.",
    };
    const char* names[] = {"Word", "Line", "Block"};
    // Each pass builds one tab from the table entries whose tab name matches. Every box is stored
    // at the index of its threshold, so ThresholdBox finds it.
    for (int t = 0; t < 3; ++t) {
        auto* page = new QWidget(tabs_);
        auto* grid = new QGridLayout(page);
        int at = 0;
        for (const ThresholdFrame& spec : ThresholdFrames()) {
            if (std::string_view(spec.tab) != names[t]) continue;
            auto* frame = new QGroupBox(spec.frame, page);
            auto* form = new QFormLayout(frame);
            for (const auto& [label, which] : spec.boxes) {
                QLineEdit* box = NamedBox(InfoOf(which).name.data(), frame);
                thresholdBoxes_[static_cast<std::size_t>(which)] = box;
                form->addRow(label, box);
            }
            grid->addWidget(frame, at / 3, at % 3);
            ++at;
        }
        auto* note = new QLabel(notes[t], page);
        note->setWordWrap(true);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        // The note takes the first row below the groups. The Line tab's seven groups fill rows 0
        // to 2, and (7 + 2) / 3 puts the note on row 3; the Word tab's three groups give row 1.
        grid->addWidget(note, (at + 2) / 3, 0, 1, 3);
        tabs_->addTab(page, names[t]);
    }
}

// Fills every field from the control under the guard, so none of these setText calls enables
// Apply.
void frmConvertPDFAdvancedDialog::ShowControlInFields() {
    const Loading loading(bLoading_);
    for (const ThresholdInfo& info : ThresholdTable()) {
        ThresholdBox(info.which)->setText(Q(Siftx::DoubleToStringForLocale(pagyx_.GetThreshold(info.which))));
    }
    cbStateFileUser_->setEditText(Q(pagyx_.StateFileUser()));
    // Target type 2 checks HTML; any other value checks Text.
    if (pagyx_.TargetFileType() == 2) {
        rbHTMLOutput_->setChecked(true);
    } else {
        rbTextOutput_->setChecked(true);
    }
    txtPageFrom_->setText(QString::number(pagyx_.FirstPage()));
    txtPageTo_->setText(QString::number(pagyx_.LastPage()));
    // The check box and the page frame follow the stored pages: when both pages are 0, both are
    // cleared.
    const bool range = pagyx_.FirstPage() != 0 || pagyx_.LastPage() != 0;
    cbSpecifyPageRange_->setChecked(range);
    framePageRange_->setVisible(range);
    txtUserPW_->setText(ShownPassword(pagyx_.PasswordUser()));
    txtOwnerPW_->setText(ShownPassword(pagyx_.PasswordOwner()));
    txtEndOfPageString_->setText(Q(pagyx_.PageBreakString()));
}

// Writes the fields into the control under the guard, so resetting the page boxes below does not
// enable Apply.
void frmConvertPDFAdvancedDialog::ApplyFieldsToControl() {
    const Loading loading(bLoading_);
    for (const ThresholdInfo& info : ThresholdTable()) {
        // A box that holds no number keeps the control's value rather than turning the threshold into 0.
        double value = 0;
        if (Siftx::ParseNumberForLocale(ThresholdBox(info.which)->text().toStdString(), value)) {
            pagyx_.SetThreshold(info.which, value);
        }
    }
    pagyx_.SetTargetFileType(rbHTMLOutput_->isChecked() ? 2 : 1);
    // Anything but two whole numbers, one of them above 0, means the whole document.
    const std::optional<long> from = WholeNumber(txtPageFrom_->text());
    const std::optional<long> to = WholeNumber(txtPageTo_->text());
    // "0" and "5" keep 0-5. The pairs "-2" and "-1", "" and "3", and "x" and "5" all fall to 0-0,
    // and the boxes then show 0. The check box is not consulted, so an unchecked box with 2-5
    // typed still applies 2-5.
    if (from && to && (*from > 0 || *to > 0)) {
        pagyx_.SetFirstPage(*from);
        pagyx_.SetLastPage(*to);
    } else {
        txtPageFrom_->setText("0");
        txtPageTo_->setText("0");
        pagyx_.SetFirstPage(0);
        pagyx_.SetLastPage(0);
    }
    // The check box and frame are then set from the applied pages.
    const bool range = pagyx_.FirstPage() != 0 || pagyx_.LastPage() != 0;
    framePageRange_->setVisible(range);
    cbSpecifyPageRange_->setChecked(range);
    pagyx_.SetPasswordUser(AppliedPassword(txtUserPW_->text()));
    pagyx_.SetPasswordOwner(AppliedPassword(txtOwnerPW_->text()));
    pagyx_.SetPageBreakString(txtEndOfPageString_->text().toStdString());
}

// The combo's path becomes the control's settings file before saving, so the save goes there.
// After a successful save the file is read back and shown, so a box that held no number shows the
// kept value again, and Apply is disabled. After a failed save the control keeps the applied
// fields and Apply stays enabled.
void frmConvertPDFAdvancedDialog::Apply() {
    pagyx_.SetStateFileUser(cbStateFileUser_->currentText().toStdString());
    ApplyFieldsToControl();
    if (pagyx_.SaveSettingsUser()) {
        UpdateMRUs();
        pagyx_.LoadSettingsUser();
        ShowControlInFields();
        cmdApply_->setEnabled(false);
    } else {
        host_.ShowMessageBox("Unable to save to file, check that folder exists and/or user rights.", "",
                             foundation::BoxButtons::Ok, foundation::BoxIcon::None);
    }
}

// The control switches files only when the path names an existing file. If the load then fails,
// the fields and the recent list are left as they were.
void frmConvertPDFAdvancedDialog::LoadSettingsFileFromCombo() {
    const std::string path = cbStateFileUser_->currentText().toStdString();
    if (foundation::IsExistingFile(path)) {
        pagyx_.SetStateFileUser(path);
        if (pagyx_.LoadSettingsUser()) {
            ShowControlInFields();
            UpdateMRUs();
        }
    } else {
        host_.ShowMessageBox("Settings File does not exist: " + path, "", foundation::BoxButtons::Ok,
                             foundation::BoxIcon::None);
    }
}

void frmConvertPDFAdvancedDialog::ChooseRecentFile(int index) {
    // Ignores activations while the dialog is filling itself, and ignores an index of -1.
    if (bLoading_ || index < 0) return;
    const std::string path = cbStateFileUser_->itemText(index).toStdString();
    {
        const Loading loading(bLoading_);
        cbStateFileUser_->setEditText(Q(path));
    }
    if (!foundation::IsExistingFile(path)) {
        // Saving now would point the root settings file at the vanished file and write the current
        // fields there: the choice changes nothing but says why.
        LoadSettingsFileFromCombo();
        const Loading loading(bLoading_);
        cbStateFileUser_->setEditText(Q(pagyx_.StateFileUser()));
        return;
    }
    // An existing file is loaded and then applied, which saves it and records it as the current
    // settings file.
    LoadSettingsFileFromCombo();
    Apply();
}

// An empty path from the picker leaves everything as it was. Otherwise the picked path becomes the
// control's settings file and is loaded whether or not it exists, and the fields and recent list
// are refreshed.
void frmConvertPDFAdvancedDialog::PickSettingsFile() {
    const std::string path =
        ui::PickFileInFolder(this, "Select Conversion Settings", "Brimwell Conversion Settings (*.INI)|*.INI",
                             filterIndex_, cbStateFileUser_->currentText().toStdString());
    if (path.empty()) return;
    {
        const Loading loading(bLoading_);
        cbStateFileUser_->setEditText(Q(path));
    }
    pagyx_.SetStateFileUser(path);
    pagyx_.LoadSettingsUser();
    ShowControlInFields();
    UpdateMRUs();
    // A new file comes into being only through Apply: offer it.
    if (!foundation::IsExistingFile(path)) cmdApply_->setEnabled(true);
}

// The defaults reach the control at once, but they are written to a file only through Apply, which
// this enables.
void frmConvertPDFAdvancedDialog::RestoreDefaults() {
    pagyx_.RestoreDefaultTextSettings();
    ShowControlInFields();
    cmdApply_->setEnabled(true);
}

// The path is taken before the combo is refilled, since refilling can change its text, and it is
// put back under the guard afterwards.
void frmConvertPDFAdvancedDialog::UpdateMRUs() {
    const std::string path = cbStateFileUser_->currentText().toStdString();
    mruStateFileUser_.AddUniqueItemToCollection(path);
    ui::FillMRUComboBox(*cbStateFileUser_, mruStateFileUser_, bLoading_);
    const Loading loading(bLoading_);
    cbStateFileUser_->setEditText(Q(path));
}

void frmConvertPDFAdvancedDialog::MarkSettingsChanged() {
    // Only edits made outside a Loading guard count as changes.
    if (!bLoading_) cmdApply_->setEnabled(true);
}

// Idempotent, so the list is shut down once, whether done or the destructor comes first.
void frmConvertPDFAdvancedDialog::ShutDownList() {
    if (listShutDown_) return;
    listShutDown_ = true;
    mruStateFileUser_.ShutDown();
}

// Every close passes through here, whether accept, reject or Escape, so each one writes the recent
// list.
void frmConvertPDFAdvancedDialog::done(int result) {
    ShutDownList();
    QDialog::done(result);
}

}  // namespace pdftextctl
