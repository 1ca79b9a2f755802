/*
 * A modal notice with Continue, Cancel and a "never show again" box. The answer comes back as two
 * flags: bClickedContinue is set only by the Continue handler, and bClickedCheckBox follows every
 * toggle of the box. PromptWithDisableOption builds a fresh dialog on the stack for each call,
 * sets its caption and text, runs it with exec and copies both flags out before the dialog is
 * destroyed.
 */
#include "ui/prompt_with_disable_option.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/translate_form.h"

namespace ui {

frmPromptWithDisableOption::frmPromptWithDisableOption(QWidget* owner) : QDialog(owner) {
    setObjectName("frmPromptWithDisableOption");
    // No control box: the two buttons (and Esc) are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    lblNotification = new QLabel(this);
    lblNotification->setObjectName("lblNotification");
    lblNotification->setWordWrap(true);
    // A minimum width so that a long notice wraps into lines rather than making a tall, narrow
    // window.
    lblNotification->setMinimumWidth(360);
    chkDontShowAgain = new QCheckBox("Never show this message again", this);
    chkDontShowAgain->setObjectName("chkDontShowAgain");
    cmdContinue = new QPushButton("&Continue", this);
    cmdContinue->setObjectName("cmdContinue");
    // Continue is the default button, so Enter answers Continue.
    cmdContinue->setDefault(true);
    cmdCancel = new QPushButton("Ca&ncel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkDontShowAgain);
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNotification);
    layout->addLayout(buttons);

    // The flag copies every toggle, so ticking the box twice leaves it False, the same as never
    // touching it.
    connect(chkDontShowAgain, &QCheckBox::toggled, this, [this](bool ticked) { bClickedCheckBox = ticked; });
    connect(cmdContinue, &QPushButton::clicked, this, [this] {
        // The flag is set before done, so a caller reading it after exec returns sees True.
        bClickedContinue = true;
        hide();
        done(QDialog::Accepted);
    });
    // Cancel leaves bClickedContinue False. Esc goes through QDialog::reject, which also ends the
    // dialog with Rejected, so it gives the same answer.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    TranslateForm(this);
}

void frmPromptWithDisableOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base show runs first, then the window is centred on the owner's top-level window; with
    // no owner it stays where the window system put it.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
}

jobs::PromptWithDisableOptionAnswer PromptWithDisableOption(QWidget* owner, const std::string& caption,
                                                            const std::string& notice) {
    // The dialog lives on the stack, so each call starts unticked with both flags False, and
    // nothing carries over between calls.
    frmPromptWithDisableOption prompt(owner);
    prompt.setWindowTitle(QString::fromStdString(caption));
    prompt.lblNotification->setText(QString::fromStdString(notice));
    prompt.exec();
    // The flags are read after exec returns and before the dialog goes out of scope.
    return {prompt.bClickedContinue, prompt.bClickedCheckBox};
}

}  // namespace ui
