#pragma once
// A host for tests: records every box, panel text and pending-events run, answers questions from a
// script, and translates with the test's own words when given. Built on the headless host, so what
// a test does not script behaves as a run without a person. For tests only.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/host.h"

namespace testsupport {

struct ShownBox {
    std::string text;
    std::string title;
    foundation::BoxButtons buttons;
    foundation::BoxIcon icon;
};

class RecordingHost : public virtual foundation::HeadlessHost {
public:
    std::vector<ShownBox> shown;
    // Answers to every box with more than an OK button, in order; a question beyond the script
    // fails the test and is answered No.
    std::deque<foundation::BoxAnswer> answers;
    std::vector<std::pair<foundation::StatusPanelIndex, std::string>> panels;
    int pendingEventRuns = 0;
    // Runs inside LetPendingEventsRun: plays the person (a click on Pause clears the run flag).
    std::function<void()> onPendingEvents;
    // Runs inside ShowMessageBox before the box is recorded.
    std::function<void(const ShownBox&)> onBox;
    // The test's translation; empty: the process's translator.
    std::function<std::string(const std::string&)> translate;
    bool busy = false;
    // Every ShowBusyPointer call, in order.
    std::vector<bool> busyCalls;

    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override {
        const ShownBox box{text, title, buttons, icon};
        if (onBox) onBox(box);
        shown.push_back(box);
        if (buttons == foundation::BoxButtons::Ok) return foundation::BoxAnswer::Ok;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return foundation::BoxAnswer::No;
        }
        const foundation::BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetStatusPanelText(foundation::StatusPanelIndex panel, const std::string& text) override {
        panels.emplace_back(panel, text);
    }
    void ShowBusyPointer(bool on) override {
        busy = on;
        busyCalls.push_back(on);
    }
    void LetPendingEventsRun() override {
        ++pendingEventRuns;
        if (onPendingEvents) onPendingEvents();
    }
    std::string Translate(const std::string& text) override {
        return translate ? translate(text) : foundation::HeadlessHost::Translate(text);
    }

    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : shown) texts.push_back(box.text);
        return texts;
    }
    // The texts panel received, in order.
    std::vector<std::string> Panel(foundation::StatusPanelIndex panel) const {
        std::vector<std::string> texts;
        for (const auto& [index, text] : panels)
            if (index == panel) texts.push_back(text);
        return texts;
    }
    // The text panel shows now: the last it received, "" before the first.
    std::string LastPanel(foundation::StatusPanelIndex panel) const {
        for (auto it = panels.rbegin(); it != panels.rend(); ++it)
            if (it->first == panel) return it->second;
        return {};
    }
};

}  // namespace testsupport
