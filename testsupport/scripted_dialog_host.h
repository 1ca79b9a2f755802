#pragma once
// A dialog host whose person is a script: it records every message box, password prompt, launch
// and beep, answers boxes with Ok and prompts with the next scripted password ("" when none is
// left, as a cancel gives). For tests of the PDF-to-text control's dialogs only.
#include <deque>
#include <string>
#include <vector>

#include "pdftextctl/dialog_host.h"

namespace testsupport {

class ScriptedDialogHost : public pdftextctl::DialogHost, public foundation::HeadlessHost {
public:
    std::vector<std::string> boxes;    // "title|text" per box
    std::vector<std::string> prompts;  // "title|prompt" per password prompt
    std::deque<std::string> passwords;
    std::vector<std::string> opened;
    int beeps = 0;

    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, foundation::BoxButtons,
                                         foundation::BoxIcon) override {
        boxes.push_back(title + "|" + text);
        return foundation::BoxAnswer::Ok;
    }
    std::string Translate(const std::string& text) override { return text; }
    bool HasPerson() const override { return true; }
    std::string InputPassword(const std::string& prompt, const std::string& title) override {
        prompts.push_back(title + "|" + prompt);
        if (passwords.empty()) return {};
        std::string next = passwords.front();
        passwords.pop_front();
        return next;
    }
    bool OpenWithDefaultProgram(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
    void Beep() override { ++beeps; }
};

}  // namespace testsupport
