#pragma once
// The one host (foundation/host.h) over Qt widgets: what the windowed program's code asks of a
// window that every window answers the same way. Boxes are QMessageBox over the active window, the
// busy pointer is the application's override cursor, pending events are the event loop's. The
// frame window hands its status bar's panels and itself (for the caption) to the host of its main
// window; until then, and after the frame has gone, panel texts and the caption are dropped.
// Main thread only, as every widget.
#include <QPointer>
#include <vector>

#include "foundation/host.h"

class QLabel;
class QWidget;

namespace ui {

// The program's title: the frame's caption and the title of a box that names none.
inline constexpr char kProgramTitle[] = "'Loomfold'";

class WidgetHost : public virtual foundation::Host {
public:
    // Shows a modal box with the buttons and icon asked for, centred on BoxOwner(); "" as title
    // gives the program's title. Closing the box with Esc or its close button answers Cancel where there is one, else
    // the box's only "No" or "OK".
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override;
    void SetStatusPanelText(foundation::StatusPanelIndex panel, const std::string& text) override;
    bool bRunning() const override { return running_; }
    void SetRunning(bool running) override { running_ = running; }
    // Nested calls pair up: the pointer is back once every "busy" has had its "not busy".
    void ShowBusyPointer(bool busy) override;
    void LetPendingEventsRun() override;
    std::string Translate(const std::string& text) override;
    bool HasPerson() const override { return true; }

    // The status bar's panels, panel 1 first, and the window whose title is the caption.
    void AttachFrame(QWidget* captionWindow, const std::vector<QLabel*>& panels);
    // The text of a panel (1 to 11); "" when there is no such panel.
    std::string StatusPanelText(int panel) const;
    // Greys a panel (1 to 11) or shows it normally.
    void SetStatusPanelEnabled(int panel, bool enabled);
    // Sets the title of the attached window.
    void SetFrameCaption(const std::string& text);
    // The window a box belongs to: the modal dialog open (the scheduler, an option dialog), else
    // the active window, else the attached frame; nullptr before a frame is attached.
    QWidget* BoxOwner() const;

private:
    QPointer<QWidget> captionWindow_;
    std::vector<QPointer<QLabel>> panels_;
    bool running_ = false;
    int busyDepth_ = 0;
};

}  // namespace ui
