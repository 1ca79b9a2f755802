#pragma once
// The pipes our offices listen on: their names, where LibreOffice puts their sockets, whether a
// socket at that place is really our office's, and removing the sockets of offices that are gone.
// Internal to the office layer; the one place that knows these paths. No call throws.
#include <sys/types.h>

#include <string>

namespace platform::office::detail {

// Every name starts so; a stale socket of ours is known by it.
inline constexpr const char* kPipeNamePrefix = "loomfold_office_";

// A fresh name nobody can guess: the name stands in the office's argument vector, which every
// user can read, but only once the office has been started with it.
std::string NewPipeName();

// The socket LibreOffice makes for a pipe of ours with this name: /tmp/OSL_PIPE_<uid>_<name>, or
// below /var/tmp when /tmp cannot be written.
std::string PipePath(const std::string& name);

enum class PipeCheck {
    Ours,     // our office's socket, answering as the process we started
    Missing,  // nothing there yet: the office is not listening yet
    Foreign,  // something else holds the name: never connect to it
};
// Whether path is the listening socket of office, a process we started: a socket (not followed
// through a link) owned by our user in a folder where nobody else can swap it, whose listener's
// credentials are our user and that process or one it started (the office in its sandbox).
// reason says what was wrong with a foreign one.
PipeCheck CheckPipe(const std::string& path, pid_t office, std::string& reason);

// Connects to the listening socket at path, however long the path; waits for the listener to accept
// when wait is true. The connected descriptor, or -1 with errno set.
int ConnectSocket(const std::string& path, bool wait);

// Whether pid is ancestor or one of its descendants (a few generations down).
bool IsProcessOrDescendant(pid_t pid, pid_t ancestor);

// Whether pid has ended: gone, or dead and not reaped yet. A killed process shows dead as soon as
// its first thread has ended, a moment before its last closes its files.
bool ProcessEnded(pid_t pid);

// Removes the socket of an office of ours that has ended; a foreign file is left alone.
void RemovePipe(const std::string& path);

// Removes the sockets our user's offices left behind when they were killed: ours by owner and
// name, and nobody listening on them any more. Returns how many went.
int RemoveStalePipes();

}  // namespace platform::office::detail
