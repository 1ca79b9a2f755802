#pragma once
// The windowed program's start: the splash, then the frame window with the geometry saved in the
// settings INI (section "frmMainMDI": WindowState, and Left, Top, Width, Height in twips unless the
// frame opens maximised or minimised). Until the main window is built the frame holds a notice
// saying so. Qt's application object is made here when none exists and a display is there.
//
// One thread: the program's main thread.
#include <QRect>

namespace app {

// Shows the splash and the frame; the splash is hidden again once the frame is up. Without a
// display nothing is shown and stderr says why.
void ShowMainWindow();

// The frame is up and the program runs on until it closes.
bool IsFrameShown();

// Closes the frame and the application object made here, before the program's own goes.
void CloseMainWindow();

// The frame's geometry read from the settings INI, in pixels (15 twips each), and its window state
// (0 normal, 1 minimised, 2 maximised).
struct FrameGeometry {
    int windowState = 0;
    QRect rect;
};
FrameGeometry ReadFrameGeometry();

// The splash's version line: "V" and the version ("V14.01").
QString SplashVersionLine();

// Keeps argc/argv for the application object made later.
void SetApplicationArguments(int& argc, char** argv);

// True when a Qt platform with windows can be started here.
bool HasDisplay();

}  // namespace app
