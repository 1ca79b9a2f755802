#pragma once
// What the control's two dialogs ask of the program around them: the message boxes of the one host,
// plus the password prompt, opening a file or folder with its default program, and the beep. The
// dialogs run on the thread of the control and only where a person is there to answer.
//
// WidgetDialogHost is the real one, the program's widget host (ui::WidgetHost) with the prompt and
// the beep; tests pass a scripted one. The control's library translates no text, so Translate
// gives every text back as it stands. No call throws.
#include <string>

#include "foundation/host.h"
#include "widgets/widget_host.h"

class QWidget;

namespace pdftextctl {

class DialogHost : public virtual foundation::Host {
public:
    // A modal prompt titled title showing prompt, whose box shows a password character instead of
    // what is typed. Returns the typed text, "" when cancelled.
    virtual std::string InputPassword(const std::string& prompt, const std::string& title) = 0;
    // Opens an existing file or folder with the desktop's default program; true when started.
    virtual bool OpenWithDefaultProgram(const std::string& target) = 0;
    // The platform's simple beep.
    virtual void Beep() = 0;
};

class WidgetDialogHost : public DialogHost, public ui::WidgetHost {
public:
    // owner: the window the password prompt belongs to (may be null).
    explicit WidgetDialogHost(QWidget* owner) : owner_(owner) {}

    // A box titled "Pagesift" where title is "".
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override;
    std::string Translate(const std::string& text) override { return text; }
    std::string InputPassword(const std::string& prompt, const std::string& title) override;
    bool OpenWithDefaultProgram(const std::string& target) override;
    void Beep() override;

    // The window the prompt belongs to from now on (a dialog sets itself while it is shown).
    void SetOwner(QWidget* owner) { owner_ = owner; }

private:
    QWidget* owner_;
};

}  // namespace pdftextctl
