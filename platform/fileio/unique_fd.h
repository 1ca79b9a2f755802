#pragma once
// The one owner of a file descriptor in this layer and above it.

namespace platform::fileio {

// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the one held (its close result is lost) and takes fd.
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release();
    // Closes now: 0, or the errno of the close, where some file systems report a lost write.
    int Close();

private:
    int fd_ = -1;
};

}  // namespace platform::fileio
