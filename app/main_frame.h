#pragma once
// The windowed program's start: the splash, then the frame window (ui/frame_window.h) with the
// state and geometry saved in the settings INI. Qt's application object is made here when none
// exists and a display is there.
//
// One thread: the program's main thread.
#include <QString>
#include <string>

class QMainWindow;

namespace app {

// Shows the splash and the frame, with jobToOpen (when not empty) opened in its job grid; the
// splash is hidden again once the frame is up. A first start that began as a command line (/O)
// asks for the language first, as a start without arguments does. Without a display nothing is
// shown and stderr says why.
void ShowMainWindow(const std::string& jobToOpen);

// The frame is up and the program runs on until it closes.
bool IsFrameShown();

// The frame, or nullptr while none is shown.
QMainWindow* Frame();

// Closes the frame and the application object made here, before the program's own goes.
void CloseMainWindow();

// The splash's version line: "V" and the version ("V14.01").
QString SplashVersionLine();

// Keeps argc/argv for the application object made later.
void SetApplicationArguments(int& argc, char** argv);

// True when a Qt platform with windows can be started here.
bool HasDisplay();

}  // namespace app
