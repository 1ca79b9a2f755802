#pragma once
// For a shared library that links this file layer in: its copy keeps its own record of the
// temporary files and staging folders it made, which the program's RemoveStagedFilesForExit never
// sees, nor the appends it has open (in_place_append.h). The program ends an interrupted run with std::quick_exit, so
// the library hands its copy's clean-up to at_quick_exit once, when it is loaded:
//
//     [[maybe_unused]] const bool kStagedFilesGoOnExit = platform::fileio::RemoveStagedFilesAtQuickExit();
//
// The clean-up runs only on quick_exit, never on a normal exit. False when it could not be
// registered.
#include <cstdlib>

#include "platform/fileio/fileio.h"
#include "platform/fileio/in_place_append.h"

namespace platform::fileio {

inline bool RemoveStagedFilesAtQuickExit() {
    return std::at_quick_exit([] {
               UndoUnfinishedAppendsForExit();
               RemoveStagedFilesForExit();
           }) == 0;
}

}  // namespace platform::fileio
