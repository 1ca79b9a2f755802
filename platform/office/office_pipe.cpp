#include "platform/office/office_pipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/fileio/fileio.h"

namespace platform::office::detail {

namespace {

// LibreOffice's choice of folder for pipe sockets.
std::string PipeFolder() {
    if (::access("/tmp", W_OK) == 0) return "/tmp";
    if (::access("/var/tmp", W_OK) == 0) return "/var/tmp";
    return "/tmp";
}

std::string OurPrefix() { return "OSL_PIPE_" + std::to_string(::getuid()) + "_" + kPipeNamePrefix; }

enum class Probe { Listening, NobodyListens, Busy, Failed };

// What /proc says of pid after its name: its state, its parent and on; empty when it is gone.
std::string StatAfterName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) return {};
    return stat.substr(close + 2);
}

// The parent of pid, 0 when it cannot be told.
pid_t ParentOf(pid_t pid) {
    const std::string stat = StatAfterName(pid);
    return stat.empty() ? 0 : static_cast<pid_t>(std::strtol(stat.c_str() + 2, nullptr, 10));
}

// Connects to the socket at path without waiting; on a connection, the listener's credentials.
Probe ProbeSocket(const std::string& path, struct ucred* peer) {
    fileio::UniqueFd fd(ConnectSocket(path, false));
    if (!fd.IsOpen()) {
        if (errno == ECONNREFUSED) return Probe::NobodyListens;
        if (errno == EAGAIN || errno == EINPROGRESS || errno == EINTR) return Probe::Busy;
        return Probe::Failed;
    }
    if (peer != nullptr) {
        socklen_t length = sizeof *peer;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, peer, &length) != 0) return Probe::Failed;
    }
    return Probe::Listening;
}

// A socket file of our user (info its lstat: a link is not followed).
bool IsOurSocket(const struct stat& info) { return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid(); }

}  // namespace

int ConnectSocket(const std::string& path, bool wait) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket address holds little more than 100 bytes; a longer path is reached through the
    // descriptor of its folder.
    fileio::UniqueFd folder;
    std::string reach = path;
    if (path.size() >= sizeof address.sun_path) {
        const auto slash = path.rfind('/');
        folder = fileio::UniqueFd(::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.IsOpen()) return -1;
        reach = "/proc/self/fd/" + std::to_string(folder.Get()) + path.substr(slash);
        if (reach.size() >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
    }
    std::memcpy(address.sun_path, reach.c_str(), reach.size() + 1);
    fileio::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0));
    if (!fd.IsOpen()) return -1;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd.Release();
}

bool IsProcessOrDescendant(pid_t pid, pid_t ancestor) {
    // The office in its sandbox is a grandchild of the process we started.
    for (int depth = 0; depth < 8 && pid > 1; ++depth) {
        if (pid == ancestor) return true;
        pid = ParentOf(pid);
    }
    return false;
}

bool ProcessEnded(pid_t pid) {
    const std::string stat = StatAfterName(pid);
    return stat.empty() || stat[0] == 'Z' || stat[0] == 'X';
}

std::string NewPipeName() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            break;
        }
    }
    std::string name = kPipeNamePrefix;
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

std::string PipePath(const std::string& name) {
    return PipeFolder() + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

PipeCheck CheckPipe(const std::string& path, pid_t office, std::string& reason) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return PipeCheck::Missing;
        reason = std::string("cannot look at the office's pipe: ") + std::strerror(errno);
        return PipeCheck::Foreign;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
        reason = "another user holds the office's pipe " + path;
        return PipeCheck::Foreign;
    }
    // Our socket can only be swapped for another where others may not rename in its folder.
    fileio::FolderStanding folder;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (fileio::TraceFolder(parent, folder) != 0 || !fileio::KeptFromOthers(folder, info)) {
        reason = "others may replace the office's pipe in " + parent;
        return PipeCheck::Foreign;
    }
    struct ucred peer {};
    switch (ProbeSocket(path, &peer)) {
        case Probe::NobodyListens:
        case Probe::Busy: return PipeCheck::Missing;
        case Probe::Failed:
            reason = std::string("cannot reach the office's pipe: ") + std::strerror(errno);
            return PipeCheck::Foreign;
        case Probe::Listening: break;
    }
    if (peer.uid != ::getuid() || !IsProcessOrDescendant(peer.pid, office)) {
        reason = "the office's pipe is answered by process " + std::to_string(peer.pid) + ", not by the office " +
                 std::to_string(office);
        return PipeCheck::Foreign;
    }
    return PipeCheck::Ours;
}

void RemovePipe(const std::string& path) {
    fileio::HeldFolder folder;
    std::string name;
    struct stat info {};
    // Removed through its folder, and only while its name still leads to the socket looked at.
    if (folder.OpenParent(path, name) == 0 && folder.Stat(name, info) == 0 && IsOurSocket(info))
        folder.RemoveFile(name, info);
}

int RemoveStalePipes() {
    const std::string folder = PipeFolder();
    const std::string prefix = OurPrefix();
    fileio::HeldFolder held;
    if (held.Open(folder) != 0) return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.starts_with(prefix)) names.push_back(name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        struct stat info {};
        // A socket nobody listens on any more: its office was killed before it could remove it.
        if (held.Stat(name, info) == 0 && IsOurSocket(info) &&
            ProbeSocket(folder + "/" + name, nullptr) == Probe::NobodyListens && held.RemoveFile(name, info) == 0) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace platform::office::detail
