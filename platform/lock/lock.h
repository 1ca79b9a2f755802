#pragma once
// The cross-process lock "Velmora_Global_Mutex": an exclusive flock on a per-user 0600 lock file in
// $XDG_RUNTIME_DIR (else the cache folder: $XDG_CACHE_HOME or ~/.cache, made private when missing
// and refused when another user could write it), so it is shared by the processes of one user. One descriptor
// per process, opened on first use (a forked child opens its own). Threads of one process also
// exclude each other. No call throws.
#include <string>

namespace platform::lock {

// Waits without time-out. Not re-entrant (never nest).
// Returns false only when the lock file cannot be opened at all; nothing is held then.
bool Acquire();
// Releases the lock; harmless when it is not held.
void Release();

// Path of the lock file for the current environment ("" when no folder for it can be found).
std::string LockFilePath();

// Holds the lock for its lifetime.
class Guard {
public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    // False when the lock file could not be opened (the guarded work then runs unlocked).
    bool held() const;

private:
    bool held_;
};

}  // namespace platform::lock
