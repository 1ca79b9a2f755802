#pragma once
// The file pickers and the folder picker every window shares.
//
// A window's file dialog is its child named "CommonDialog1", made on first use and kept, so it
// remembers its folder between calls: a PickFile starts where the last PickFileInFolder on the same
// window left it. Filters are Windows filter texts, "description|pattern|description|pattern",
// a pattern holding one or more masks separated by ";"; masks match names ignoring letter case.
// Filter indexes count from 1. The Open dialog accepts a name that does not exist yet and the Save
// dialog does not ask before naming an existing file: the callers decide about both.
//
// Call only where a person is there to answer (never in command-line or automation runs). No call
// throws; a cancel or a failure of a dialog gives "".
#include <string>

class QWidget;

namespace ui {

// Shows the window's Open dialog, or its Save dialog when the title contains the translated word
// "save" (ignoring letter case), with the title, the filter, the filter index and no file name.
// Returns the chosen path; on success only, filterIndex receives the filter last chosen.
std::string PickFile(QWidget* form, const std::string& title, const std::string& filter, int& filterIndex);

// PickFile starting in the existing folder nearest to path (tokens expanded); path is only read.
std::string PickFileInFolder(QWidget* form, const std::string& title, const std::string& filter, int& filterIndex,
                             const std::string& path);

// Shows a folder browser titled with the translated "Browse For Folder", owned by form, offering the
// start path (tokens expanded, each "*" read as "A", one trailing separator removed) or, when no
// such folder exists, the deepest existing folder of it. Returns the chosen folder without a
// trailing "/" (the root stays "/"), or "" when the user cancels.
std::string PickFolder(QWidget* form, const std::string& startPath);

}  // namespace ui
