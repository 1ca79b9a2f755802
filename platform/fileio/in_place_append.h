#pragma once
// An append made in place, to the file a path names, that is whole or undone. Appending in place
// keeps what a rebuilt file would lose: the file our own link names gets the text (the link stays
// a link), every name of a file with several sees it, and the file keeps its inode, mode, owner and
// group; the time taken is that of the bytes added, not of the whole file. A read-only file is
// refused as the system refuses it (EACCES), and a writable file in a folder we may not write is
// appended to.
//
// The length before the append is recorded: an append that does not finish (a failure, the object
// going unfinished, a run ended by a signal) truncates the file back to it, so the file is as it
// was, never half an appendix. Links are followed and files refused by fileio.h's rules
// (kForeignLink, kTheirFile, kSecondName). None of the calls throws.
#include <sys/types.h>

#include <string>

#include "platform/fileio/unique_fd.h"

namespace platform::fileio {

class InPlaceAppend {
public:
    InPlaceAppend() = default;
    ~InPlaceAppend() { Undo(); }
    InPlaceAppend(const InPlaceAppend&) = delete;
    InPlaceAppend& operator=(const InPlaceAppend&) = delete;

    // Opens the existing regular file at path for appending (and reading what it holds: Fd() is
    // open for both): 0, ENOENT when there is none (or a link of ours naming none), or an errno
    // value (EACCES for a file we may not read and write, EISDIR,
    // EINVAL for what is not a regular file) or one of the file layer's refusals.
    int Open(const std::string& path);
    int Fd() const { return fd_.Get(); }
    // The file's length when it was opened.
    off_t OldLength() const { return oldLength_; }
    // Keeps what was written: 0, or the errno value of a failed close, after which the file is
    // truncated back as by Undo.
    int Finish();
    // Truncates the file back to its old length and closes it; nothing when none is open.
    void Undo();

private:
    UniqueFd fd_;
    off_t oldLength_ = 0;
    int slot_ = -1;
};

// For a process ending on a signal: truncates every file an InPlaceAppend of this copy of the file
// layer has open back to its old length, and turns its descriptor to /dev/null, so that a thread
// still appending writes nothing more to it. From then on Open fails with EINTR. Called right
// before _exit or from an at_quick_exit handler; it takes no lock.
void UndoUnfinishedAppendsForExit();

}  // namespace platform::fileio
