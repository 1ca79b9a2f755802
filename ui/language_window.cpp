/*
 * Provides the modal language dialog and the call that runs it. FillLanguageList puts English
 * first, then one entry per language file, and selects the active language. Done stores the
 * selected name in Language; the font button stores the chosen family in sFontName; Cancel or Esc
 * clears both. ShowLanguageWindow builds, fills and runs the dialog, then returns both strings;
 * empty strings mean nothing was chosen.
 */
#include "ui/language_window.h"

#include <QApplication>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/help_file.h"
#include "platform/shell/shell.h"
#include "widgets/form_helpers.h"
#include "widgets/translate_form.h"

namespace ui {
namespace {

// English is always the first entry and has no file to edit.
constexpr char kEnglish[] = "English";

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);  // owned by parent
    button->setObjectName(QLatin1String(name));
    // With auto-default off, a focused button never takes over Enter, which stays with cmdDone.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

frmLanguage::frmLanguage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QStringLiteral("Language"));
    setModal(true);

    lblSelectLanguage = new QLabel(QStringLiteral("Select a Language:"), this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    cmdDone = MakeButton(this, "cmdDone", "&Done");
    cmdDone->setDefault(true);
    cmdCancel = MakeButton(this, "cmdCancel", "&Cancel");
    cmdSelectFont = MakeButton(this, "cmdSelectFont", "&Font");
    cmdHelpLanguage = MakeButton(this, "cmdHelpLanguage", "&Help");
    cmdEditLanguageFile = MakeButton(this, "cmdEditLanguageFile", "&Edit Language");
    // Stays disabled until a non-English entry is clicked.
    cmdEditLanguageFile->setEnabled(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {cmdDone, cmdCancel, cmdSelectFont, cmdEditLanguageFile, cmdHelpLanguage})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(List1, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelectLanguage);
    layout->addLayout(body);
    resize(360, 260);

    connect(List1, &QListWidget::itemClicked, this, &frmLanguage::List1_Click);
    // A double click behaves exactly like Done.
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmLanguage::cmdDone_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmLanguage::cmdDone_Click);
    // reject is overridden, so Cancel also clears the results.
    connect(cmdCancel, &QPushButton::clicked, this, &frmLanguage::reject);
    connect(cmdSelectFont, &QPushButton::clicked, this, &frmLanguage::cmdSelectFont_Click);
    connect(cmdEditLanguageFile, &QPushButton::clicked, this, &frmLanguage::cmdEditLanguageFile_Click);
    connect(cmdHelpLanguage, &QPushButton::clicked, this, &frmLanguage::cmdHelpLanguage_Click);

    // Opened from a window it is centred on that window (as a dialog is when shown); at the first
    // start there is none, and it stands in the middle of the work area.
    if (parent == nullptr) PlaceFormInWorkArea(*this);
    // Runs last, once every child widget exists.
    TranslateForm(this);
}

void frmLanguage::List1_Click() {
    const QListWidgetItem* item = List1->currentItem();
    // Only clicks update this; moving the selection with the keyboard leaves the button as it was.
    cmdEditLanguageFile->setEnabled(item != nullptr && item->text() != QLatin1String(kEnglish));
}

void frmLanguage::cmdDone_Click() {
    const QListWidgetItem* item = List1->currentItem();
    // With no selection the result is an empty name.
    Language = item != nullptr ? item->text() : QString();
    accept();
}

// Esc also ends up here, so any way of cancelling returns empty strings.
void frmLanguage::reject() {
    Language.clear();
    sFontName.clear();
    QDialog::reject();
}

void frmLanguage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        cmdHelpLanguage_Click();
        return;
    }
    // Every other key goes to QDialog, which keeps Enter and Esc handling.
    QDialog::keyPressEvent(event);
}

void frmLanguage::cmdSelectFont_Click() {
    bool ok = false;
    // The dialog starts from the button's font; cancelling leaves any earlier choice in place.
    const QFont chosen = QFontDialog::getFont(&ok, cmdSelectFont->font(), this);
    if (ok) sFontName = chosen.family();
}

void frmLanguage::cmdEditLanguageFile_Click() {
    const QListWidgetItem* item = List1->currentItem();
    if (item == nullptr) return;
    // The same file the translator reads and appends to, resolved the same way; the desktop's
    // opener gets it as one argument, never through a shell.
    const std::string path = foundation::GetLanguageFilePath(item->text().toStdString());
    // An empty path opens nothing.
    if (!path.empty()) platform::shell::OpenWithDefaultProgram(path);
}

void frmLanguage::cmdHelpLanguage_Click() { foundation::OpenWebAddress(foundation::sLanguageHelpAddress); }

void FillLanguageList(QListWidget* listBox) {
    if (listBox == nullptr) return;
    listBox->clear();
    const QString current = QString::fromStdString(foundation::sLanguageName);
    listBox->addItem(QLatin1String(kEnglish));
    // English stays selected unless a listed file matches the active language.
    listBox->setCurrentRow(0);
    for (const std::string& language : foundation::ListLanguageFiles()) {
        const QString name = QString::fromStdString(language);
        listBox->addItem(name);
        if (name == current) listBox->setCurrentRow(listBox->count() - 1);
    }
    if (current == QLatin1String(kEnglish)) {
        // Found by object name in the list's window, so this only works when the list sits in a
        // frmLanguage.
        if (auto* edit = listBox->window()->findChild<QPushButton*>(QStringLiteral("cmdEditLanguageFile"))) {
            edit->setEnabled(false);
        }
    }
}

foundation::LanguageChoice LanguageWindows::ShowLanguageWindow() {
    frmLanguage window(OwnerWindow());
    FillLanguageList(window.List1);
    window.exec();
    // Returns empty strings when the user cancelled or chose nothing.
    return {window.Language.toStdString(), window.sFontName.toStdString()};
}

}  // namespace ui
