#pragma once
// How lomf ends on SIGINT, SIGTERM and SIGHUP, in every way it runs (window, command line,
// automation service): at once, with nothing of the interrupted work left behind. No further file
// starts, nothing the ending refused is logged as a failure, and the run's log (SetInterruptedRunLog
// of foundation/utilities.h) ends with a line saying the run was interrupted. Every staging
// folder and temporary file still in use is removed, every office process of ours is killed and
// its pipe removed, and the process exits with 128 + the signal's number. Outputs already under
// their target names are whole: each is put there by one rename. Programs a launch step started
// keep running, as they do after a time-out.
//
// The handler itself only writes the signal's number to a pipe; a thread of its own does the work,
// outside the handler's narrow rules, while the other threads run on until the exit.
namespace app {

// Installs the handlers and starts the thread that waits for them. Call once, early in main.
// False when the pipe or the thread cannot be had; the signals then keep their default action.
bool EndOnInterruption();

// The ending's work without the exit: the run learns that it is ending (its log gets its last
// line), every office of ours is killed, and every staging folder and temporary file still in use
// is removed. The signal's thread runs it before the process exits; a test that plays an ending
// inside a process may run it too. Safe from any thread.
void EndTheRunForExit();

// The program's own end: the main thread calls it with its exit code once everything it ran has
// ended (windows closed, the hidden window unloaded) and returns the result from main. From then on
// a signal no longer cuts the exit short. When a signal's ending has begun already, it never
// returns: that ending exits with the signal's status, and the process is not torn down under it.
int ClaimProgramExit(int code);

}  // namespace app
