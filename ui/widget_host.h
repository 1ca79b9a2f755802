#pragma once
// The one host (foundation/host.h) over Qt widgets: what the windowed program's code asks of a
// window that every window answers the same way. Boxes are QMessageBox over the active window, the
// busy pointer is the application's override cursor, pending events are the event loop's. The
// frame window derives from it and adds its status bar and caption; until then panels are dropped.
// Main thread only, as every widget.
#include "foundation/host.h"

namespace ui {

class WidgetHost : public virtual foundation::Host {
public:
    // Shows a modal box with the buttons and icon asked for; "" as title gives the application's
    // name. Closing the box with Esc or its close button answers Cancel where there is one, else
    // the box's only "No" or "OK".
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override;
    void SetStatusPanelText(foundation::StatusPanelIndex, const std::string&) override {}
    bool bRunning() const override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    // Nested calls pair up: the pointer is back once every "busy" has had its "not busy".
    void ShowBusyPointer(bool busy) override;
    void LetPendingEventsRun() override;
    std::string Translate(const std::string& text) override;
    bool HasPerson() const override { return true; }

private:
    bool running_ = false;
    int busyDepth_ = 0;
};

}  // namespace ui
