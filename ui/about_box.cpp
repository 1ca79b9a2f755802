/*
 * Builds the modal about dialog: a drawn logo, the product name and description, the executable's
 * version with its file date, the legal notice for a given year, the system's release name, and
 * the office and PDF engine versions, plus a mail button and Done. Labels made by KeptLabel carry
 * kTagProperty set to kTranslateFalse, so TranslateForm is told to leave their texts, which are
 * already translated or are data. The dialog filters its own logo's events, and a double-click
 * there opens the settings file with the default program when it exists.
 */
#include "ui/about_box.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "foundation/os_version.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "platform/shell/shell.h"
#include "widgets/dialog_support.h"
#include "widgets/translate_form.h"

namespace ui {
namespace {

QString Tr(const std::string& text) { return QString::fromStdString(foundation::Translate(text)); }

// Makes a child label of owner with the given object name, tagged so the form translation leaves
// its text as given.
QLabel* KeptLabel(const QString& text, const char* name, QWidget* owner) {
    auto* label = new QLabel(text, owner);
    label->setObjectName(name);
    label->setProperty(kTagProperty, kTranslateFalse);
    return label;
}

// Our own logo: the product's initial on the header colour of the main window.
QPixmap Logo() {
    // Draws on a fixed 420 by 64 picture: the initial is centred in the 48-pixel circle at (12,
    // 8), and the name sits in the 340-wide band from x 72, vertically centred.
    QPixmap picture(420, 64);
    picture.fill(QColor(57, 117, 187));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(12, 8, 48, 48));
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(22);
    painter.setFont(font);
    painter.setPen(QColor(57, 117, 187));
    painter.drawText(QRect(12, 8, 48, 48), Qt::AlignCenter, "L");
    painter.setPen(Qt::white);
    painter.drawText(QRect(72, 0, 340, 64), Qt::AlignVCenter | Qt::AlignLeft, "Loomfold");
    return picture;
}

}  // namespace

// Returns plain "LibreOffice" when the file cannot be read, the key is missing, or the value is
// empty, too far from the key, or 40 characters or longer.
std::string OfficeEngineText() {
    // The office writes its version into its registry defaults; the folder is the one the office
    // layer starts.
    std::ifstream in(std::string(LO_PROGRAM_DIR) + "/../share/registry/main.xcd");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::string key = "oor:name=\"ooSetupVersionAboutBox\">";
    // Only the key's first occurrence is tried; a later one is never searched.
    const std::size_t at = all.find(key);
    if (at != std::string::npos) {
        const std::size_t open = all.find("<value>", at);
        const std::size_t close = all.find("</value>", open);
        // The value must open within 40 characters after the end of the key. For example, with the
        // key at offset 100 and 35 characters long, "<value>" must start before offset 175. This
        // keeps a value belonging to some later entry from being taken.
        if (open != std::string::npos && close != std::string::npos && open < at + key.size() + 40) {
            // The offset open + 7 skips the seven characters of "<value>", so only the text
            // between the tags is kept.
            const std::string version = all.substr(open + 7, close - open - 7);
            if (!version.empty() && version.size() < 40) return "LibreOffice " + version;
        }
    }
    return "LibreOffice";
}

std::string MuPdfEngineText() { return std::string("MuPDF ") + MUPDF_VERSION_TEXT; }

std::string LegalNotice(int year) {
    // The year stays out of the texts looked up: one translation serves every year.
    return foundation::Translate("Copyright (C) Brimwell, Inc. 1997-") + std::to_string(year) +
           foundation::Translate(". All rights reserved.");
}

frmAbout::frmAbout(const std::string& sIniFile, QWidget* owner, QDate today) : QDialog(owner), sIniFile_(sIniFile) {
    setObjectName("frmAbout");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Undoes the most recent override cursor, so a busy cursor set before the dialog opened does
    // not stay over it.
    QApplication::restoreOverrideCursor();

    picBrimwellLogo = new QLabel(this);
    picBrimwellLogo->setObjectName("picBrimwellLogo");
    picBrimwellLogo->setPixmap(Logo());
    picBrimwellLogo->installEventFilter(this);

    lblProductName = KeptLabel(Tr("Loomfold"), "lblProductName", this);
    QFont big = lblProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblProductName->setFont(big);
    lblFileDescription = KeptLabel(Tr("Converts documents to PDF and to images, one file or whole folders at a time."),
                                   "lblFileDescription", this);

    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The date is the executable's last modification time, in local time and the locale's short
    // format.
    const QString date = QLocale().toString(exe.lastModified().toLocalTime(), QLocale::ShortFormat);
    auto* Label4 = new QLabel("Version:", this);
    Label4->setObjectName("Label4");
    lblVersion = KeptLabel(QString(kProgramVersion) + "   [" + date + "]", "lblVersion", this);
    lblCopyRightInfo = KeptLabel(QString::fromStdString(LegalNotice(today.year())), "lblCopyRightInfo", this);

    // Detection runs first, so the state read next is filled. Its release name labels the system,
    // and its major and minor numbers go into the title.
    foundation::DetectWindowsVersion();
    const foundation::WindowsVersionState os = foundation::GetWindowsVersionState();
    lblSystem = KeptLabel(QString::fromStdString(os.sReleaseName), "lblSystem", this);
    lblEngines = KeptLabel(QString::fromStdString(OfficeEngineText() + ", " + MuPdfEngineText()), "lblEngines", this);

    auto* Label2 = new QLabel("For information/suggestions regarding this application please e-mail to:", this);
    Label2->setObjectName("Label2");
    cmdMailToProductName = new QPushButton(sSupportMailAddress, this);
    cmdMailToProductName->setObjectName("cmdMailToProductName");
    cmdMailToProductName->setProperty(kTagProperty, kTranslateFalse);
    cmdDone = new QPushButton("&Done", this);
    cmdDone->setObjectName("cmdDone");
    cmdDone->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(lblVersion, 0, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picBrimwellLogo);
    layout->addWidget(lblProductName);
    layout->addWidget(lblFileDescription);
    layout->addLayout(grid);
    layout->addWidget(lblSystem);
    layout->addWidget(lblEngines);
    layout->addWidget(lblCopyRightInfo);
    layout->addSpacing(8);
    layout->addWidget(Label2);
    layout->addWidget(cmdMailToProductName, 0, Qt::AlignLeft);
    layout->addWidget(cmdDone, 0, Qt::AlignRight);

    connect(cmdDone, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdMailToProductName, &QPushButton::clicked, this,
            [] { platform::shell::OpenWithDefaultProgram(std::string("mailto:") + sSupportMailAddress); });

    // Translation runs before the version is appended, so only "About" is looked up. For version
    // 10.0 the title becomes the translated "About" followed by " {10.0}".
    TranslateForm(this);
    setWindowTitle(windowTitle() + " {" + QString::number(os.lMajorVersion) + "." + QString::number(os.lMinorVersion) +
                   "}");
    // A fixed dialog border: the box keeps the size of its texts.
    FixDialogSize(*this);
}

// Returns false when no settings path was given or nothing exists there; otherwise returns what
// the shell's open reports.
bool frmAbout::OpenSettingsFile() {
    if (sIniFile_.empty() || !foundation::IsExistingFile(sIniFile_)) return false;
    return platform::shell::OpenWithDefaultProgram(sIniFile_);
}

// A double-click on the logo is consumed even when the settings file could not be opened. Every
// other event goes to the base dialog's filter.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picBrimwellLogo && event->type() == QEvent::MouseButtonDblClick) {
        OpenSettingsFile();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ui
