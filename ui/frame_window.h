#pragma once
// frmMainMDI, the frame window: caption "'Loomfold'", the main window (main_window.h) as its central
// widget with the main window's menu bar, and the status bar sbMain with its eleven panels
// (foundation::StatusPanelIndex; the engine writes panels 3, 6, 8 and 11 through the host).
//
// Entry point for start-up:
//     // creates and loads both windows, hidden, with the item editor, the option dialogs and the
//     // Word control (app/quillfast1.h) in place
//     ui::FrameWindow frame({sIniFile, bCommandLineMode, nullptr, ui::CreateQuillfast1});
//     frame.Main().SetHooks(...);   // before Load where they matter
//     frame.ShowFromSettings();   // interactive start only: state and geometry from "frmMainMDI"
// A command-line or automation process creates the frame and never shows it; it then uses
// Main()'s grids, session and run loop.
//
// Settings, section "frmMainMDI" of the settings INI: WindowState (0 normal, 1 minimised,
// 2 maximised) and, in normal state only, Left, Top, Width, Height in twips (defaults 150, 150,
// 13000, 9225). Closing writes them, never in command-line mode.
//
// The frame is never made smaller than its layout needs to show the toolbar and every row of the
// editor whole, nor larger than the work area of its screen, caption and border included: where the
// work area is the smaller (a small screen at a large scale) that is the minimum and the editor's
// page scrolls. A stored geometry is brought within the work area (moved, and cut where it is
// larger; never below that minimum).
//
// Closing (close box, system menu, File > "E&xit"): a run in progress is paused first and the close
// waits until the run has returned from its current step (so no half-written output or temporary
// file is left); then the main window's questions (frmMain::QueryUnload: the edit still in the
// editor, the changed job), the frame's settings, the main window's unload (Word released, its
// settings), and the window closes. Cancel in a question, or a save asked for and not made, stops
// the close before anything is written.
#include <QLabel>
#include <QMargins>
#include <QMainWindow>
#include <QRect>
#include <array>
#include <memory>
#include <string>

#include "ui/main_window.h"

namespace ui {

struct FrameOptions {
    std::string sIniFile;
    bool bCommandLineMode = false;
    // The item editor's Open dialog and folder browser; nullptr: the real dialogs.
    EditorPickers* editorPickers = nullptr;
    // Makes the main window's Word control Quillfast1 (app/quillfast1.h); empty: none.
    std::function<HostedWordControl()> createQuillfast1 = {};
};

class FrameWindow : public QMainWindow {
    Q_OBJECT

public:
    // Creates the frame and the main window and runs their load steps (the frame stays hidden).
    // Hooks that take part in the main window's load are set through Defer (below) or by creating
    // the frame with bLoadNow False and calling Load.
    explicit FrameWindow(const FrameOptions& options, bool bLoadNow = true);
    ~FrameWindow() override;

    // The frame's load: translates it and loads the main window (once).
    void Load();

    frmMain& Main() { return *main_; }

    // Shows the frame as an interactive start does: WindowState from the settings, and the stored
    // normal-state geometry (or the defaults) kept whole on its screen; the frame's minimum size
    // is taken here.
    void ShowFromSettings();

    // Writes WindowState and, in normal state, the geometry keys; nothing in command-line mode.
    void SaveIniFile();

    // The status bar's panels, panel 1 first.
    std::array<QLabel*, 11> sbMain{};
    QLabel* sbMainPicture = nullptr;  // the progress picture before panel 6

    // True once the close sequence has run.
    bool IsClosed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildStatusBar();
    void KeepRowsWhole();
    // The decorations' margins, known or expected.
    QMargins FrameMargins() const;
    // Moves and sizes the frame to wanted (top-left of its decorations, size of its inside), kept
    // whole in the work area of the screen under wanted's centre (else the frame's own screen).
    void PlaceOnScreen(const QRect& wanted);
    // The stored normal-state geometry in twips.
    QRect StoredGeometry() const;

    FrameOptions options_;
    frmMain* main_ = nullptr;
    bool loaded_ = false;
    bool closing_ = false;
    bool closed_ = false;
    // The twips last read and the pixels they gave: unchanged pixels write the twips read, so an
    // untouched window never drifts by rounding.
    QRect twipsRead_;
    QRect pixelsApplied_;
};

}  // namespace ui
