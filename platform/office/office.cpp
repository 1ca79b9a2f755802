#include "platform/office/office.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XFlushable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ref.hxx>

#include "platform/fileio/fileio.h"
#include "platform/office/office_pipe.h"
#include "platform/office/office_process.h"
#include "platform/office/office_uno.h"

namespace platform::office {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

constexpr int kProfileSlots = 32;
// soffice.bin asks for a restart after it has set up a new profile (and after some updates).
constexpr int kOfficeWantsRestart1 = 79;
constexpr int kOfficeWantsRestart2 = 81;
constexpr std::chrono::seconds kStopGrace{8};
// How often a starting office is asked whether it listens on its pipe yet.
constexpr std::chrono::milliseconds kConnectPoll{20};

// Set once the offices were ended for a process that ends on a signal: no new office may start in
// the moments before the exit.
std::atomic<bool> officesEnded{false};

std::filesystem::path InstalledProgramFolder() { return LO_PROGRAM_DIR; }

// The context of our own process, which only has to know the types and the bridge services. Made
// once: the UNO runtime keeps it for the life of the process.
Reference<css::uno::XComponentContext> LocalContext(const std::filesystem::path& programFolder,
                                                    std::string& errorText) {
    static std::mutex guard;
    static Reference<css::uno::XComponentContext> context;
    std::lock_guard lock(guard);
    if (context.is()) return context;
    try {
        // Every type library of the office, so the bridge knows the office API's types too.
        ::rtl::Bootstrap::set("URE_MORE_TYPES", "<" + FileUrl((programFolder / "types").string()) + ">*");
        ::rtl::Bootstrap::set("URE_MORE_SERVICES", "");
        context = ::cppu::defaultBootstrap_InitialComponentContext(FileUrl((programFolder / "unorc").string()));
    } catch (const css::uno::Exception& e) {
        errorText = "cannot set up UNO in this process: " + ToUtf8(e.Message);
    } catch (const std::exception& e) {
        errorText = std::string("cannot set up UNO in this process: ") + e.what();
    }
    return context;
}

// Writing to the pipe of an office that has just died must fail the call, not end our process.
void IgnoreBrokenPipes() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// Our end of the office's pipe, over a socket we connected ourselves: the office's sockets live in
// its private /tmp, a folder of ours that LibreOffice's own pipe connector cannot be pointed at.
class SocketConnection : public ::cppu::WeakImplHelper1<css::connection::XConnection> {
public:
    explicit SocketConnection(int fd) : fd_(fd) {}
    ~SocketConnection() override { ::close(fd_); }

    sal_Int32 SAL_CALL read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) override {
        bytes.realloc(count);
        sal_Int32 got = 0;
        while (got < count) {
            const ssize_t n = ::recv(fd_, bytes.getArray() + got, static_cast<std::size_t>(count - got), 0);
            if (n > 0) {
                got += static_cast<sal_Int32>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        // Short only at the end of the connection, which the bridge takes as the office's end.
        bytes.realloc(got);
        return got;
    }
    void SAL_CALL write(const css::uno::Sequence<sal_Int8>& bytes) override {
        const auto* data = bytes.getConstArray();
        std::size_t sent = 0;
        const auto size = static_cast<std::size_t>(bytes.getLength());
        while (sent < size) {
            const ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (!(n < 0 && errno == EINTR)) {
                throw css::io::IOException("the office's pipe is closed");
            }
        }
    }
    void SAL_CALL flush() override {}
    // Wakes a reader blocked in read; the descriptor goes with the object.
    void SAL_CALL close() override { ::shutdown(fd_, SHUT_RDWR); }
    OUString SAL_CALL getDescription() override { return "pipe"; }

    // True once the office's end is closed (it died, or ended the connection) or ours was: the
    // kernel closes a process's sockets as it dies, before anyone can see the process gone.
    bool Closed() const {
        pollfd peer{fd_, POLLRDHUP, 0};
        return ::poll(&peer, 1, 0) != 0;
    }

private:
    int fd_;
};

constexpr const char* kSandboxVariable = "LOOMFOLD_OFFICE_SANDBOX";
constexpr const char* kMemoryVariable = "LOOMFOLD_OFFICE_MEMORY_MB";
constexpr const char* kGnuPgPrograms[] = {"/usr/bin/gpgconf", "/usr/bin/gpg", "/usr/bin/gpgsm"};

bool SandboxTurnedOff() {
    const char* value = std::getenv(kSandboxVariable);
    return value != nullptr && std::string_view(value) == "off";
}

// What the office process is started with of our environment, and nothing else: a document it
// renders must find no secret of ours there (a token, a password, a session's address). The search
// path for programs, the language and time zone documents are drawn in, the fonts chosen for us;
// HOME is the profile's, and TMPDIR the office's private /tmp (the sandbox names it again inside).
std::vector<std::string> OfficeEnvironment(const std::filesystem::path& profile, const std::filesystem::path& tmp) {
    std::vector<std::string> environment;
    const char* path = std::getenv("PATH");
    environment.push_back(std::string("PATH=") + (path != nullptr && *path != '\0' ? path : "/usr/bin:/bin"));
    environment.push_back("HOME=" + profile.string());
    environment.push_back("TMPDIR=" + tmp.string());
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_") || name == "TZ" ||
            name == "FONTCONFIG_FILE" || name == "FONTCONFIG_PATH")
            environment.emplace_back(variable);
    }
    return environment;
}

// The bubblewrap program on PATH; empty when there is none.
std::string FindBubblewrap() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/bwrap";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The system folders the office reads: its programs and libraries, fonts, its own configuration.
// Not /etc as a whole, which holds what a document must never reach (a root office could read
// /etc/shadow), nor any home folder.
std::vector<std::string> SandboxSystemArguments(const std::filesystem::path& programFolder) {
    // No capabilities, whoever starts it: an office of root's would otherwise read any file it is
    // shown, whatever its mode, and could make its read-only mounts writable.
    std::vector<std::string> args = {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop",
                                     "ALL",           "--ro-bind",         "/usr",          "/usr"};
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        std::error_code ignored;
        const auto status = std::filesystem::symlink_status(top, ignored);
        if (std::filesystem::is_symlink(status)) {
            args.insert(args.end(), {"--symlink", std::filesystem::read_symlink(top, ignored).string(), top});
        } else if (std::filesystem::is_directory(status)) {
            args.insert(args.end(), {"--ro-bind", top, top});
        }
    }
    // LibreOffice looks for GnuPG at its first document, to check OpenPGP signatures, and runs its
    // programs five times for it: a third of a second at every office start. A conversion needs
    // none of them, so the office finds them empty.
    for (const char* tool : kGnuPgPrograms) {
        if (::access(tool, F_OK) == 0) args.insert(args.end(), {"--ro-bind", "/dev/null", tool});
    }
    for (const char* etc : {"/etc/fonts", "/etc/libreoffice", "/etc/alternatives", "/etc/ld.so.cache", "/etc/localtime",
                            "/var/cache/fontconfig"})
        args.insert(args.end(), {"--ro-bind-try", etc, etc});
    if (!programFolder.string().starts_with("/usr/"))
        args.insert(args.end(), {"--ro-bind", programFolder.string(), programFolder.string()});
    args.insert(args.end(), {"--proc", "/proc", "--dev", "/dev"});
    return args;
}

// Our user's line of /etc/passwd, the only one the office is shown.
std::string OurUserEntry() {
    const uid_t uid = ::getuid();
    std::string name;
    std::string home;
    // Reentrant: render-ahead threads start offices at the same time.
    if (!fileio::OurPasswordEntry(name, home) || name.empty()) name = "user" + std::to_string(uid);
    return name + ":x:" + std::to_string(uid) + ":" + std::to_string(::getgid()) + "::/nonexistent:/bin/false\n";
}

// The address-space ceiling of each office process, in bytes.
std::uint64_t MemoryCeiling() {
    std::uint64_t megabytes = kDefaultMemoryCeilingMb;
    if (const char* value = std::getenv(kMemoryVariable)) {
        char* end = nullptr;
        const unsigned long long asked = std::strtoull(value, &end, 10);
        if (end != value && *end == '\0' && asked > 0 && asked < (1ull << 40)) megabytes = asked;
    }
    return megabytes << 20;
}

// Removes folder (one of ours beside or below the office profile) and all it holds, through the
// folder that holds it: a link below is removed as a link, never followed.
void RemoveOwnFolder(const std::filesystem::path& folder) {
    fileio::HeldFolder parent;
    std::string name;
    if (parent.OpenParent(folder.string(), name) == 0) parent.RemoveTree(name);
}

// Removes everything below folder, and keeps the folder itself, private: made afresh, whatever
// stood at its name.
void EmptyPrivateFolder(const std::filesystem::path& folder) {
    fileio::HeldFolder parent;
    std::string name;
    if (parent.OpenParent(folder.string(), name) != 0) return;
    parent.RemoveTree(name);
    fileio::HeldFolder made;
    parent.MakeChild(name, 0700, made);
}

// True when the bytes are UTF-8: the office names files by UTF-8 addresses only, and takes a name
// that is not for another (every such byte becomes U+FFFD).
bool IsUtf8(std::string_view bytes) {
    ::rtl::OUString ignored;
    return rtl_convertStringToUString(
        &ignored.pData, bytes.data(), static_cast<sal_Int32>(bytes.size()), RTL_TEXTENCODING_UTF8,
        RTL_TEXTTOUNICODE_FLAGS_UNDEFINED_ERROR | RTL_TEXTTOUNICODE_FLAGS_MBUNDEFINED_ERROR |
            RTL_TEXTTOUNICODE_FLAGS_INVALID_ERROR);
}

bool MayShowFolder(const std::string& folder) {
    return fileio::ViewForOffice(folder) == fileio::OfficeView::FolderReadOnly;
}

// Where LibreOffice puts the fonts it takes from the documents it loads, below a profile. It
// keeps them for the rest of its life, for every document after.
std::filesystem::path EmbeddedFontsOf(const std::filesystem::path& profile) {
    return profile / "user" / "temp" / "embeddedfonts";
}

// Settings of our private profile, made right after each start (a write costs round trips only the
// first time).
class ProfileSettings {
public:
    explicit ProfileSettings(const Reference<css::uno::XComponentContext>& context)
        : provider_(css::configuration::theDefaultProvider::get(context)) {}

    css::uno::Any Get(const char* nodePath, const char* name) {
        return Node(nodePath)->getByName(OUString::createFromAscii(name));
    }
    void Ensure(const char* nodePath, const char* name, const css::uno::Any& value) {
        const auto node = Node(nodePath);
        if (node->getByName(OUString::createFromAscii(name)) == value) return;
        Reference<css::container::XNameReplace>(node, UNO_QUERY_THROW)
            ->replaceByName(OUString::createFromAscii(name), value);
        Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
        changed_ = true;
    }
    // Removes the elements of the set at nodePath that remove() picks; true when there were any.
    template <typename Pick>
    bool RemoveElements(const char* nodePath, const Pick& remove) {
        const auto node = Node(nodePath);
        Reference<css::container::XNameContainer> set(node, UNO_QUERY_THROW);
        bool removed = false;
        for (const OUString& name : node->getElementNames()) {
            Reference<css::container::XNameAccess> element(node->getByName(name), UNO_QUERY);
            if (element.is() && remove(element)) {
                set->removeByName(name);
                removed = true;
            }
        }
        if (removed) {
            Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
            changed_ = true;
        }
        return removed;
    }
    // Written now, not at the office's end, which a kill would skip.
    void Flush() {
        Reference<css::util::XFlushable> flushable(provider_, UNO_QUERY);
        if (changed_ && flushable.is()) flushable->flush();
    }

private:
    Reference<css::container::XNameAccess> Node(const char* path) {
        const css::uno::Any arg(css::beans::NamedValue("nodepath", css::uno::Any(OUString::createFromAscii(path))));
        return Reference<css::container::XNameAccess>(
            provider_->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                                   css::uno::Sequence<css::uno::Any>(&arg, 1)),
            UNO_QUERY_THROW);
    }

    Reference<css::lang::XMultiServiceFactory> provider_;
    bool changed_ = false;
};

// The content providers that reach the network. A document converted here must never fetch
// anything from a server (a style sheet, an image, a frame): that would tell its sender when and
// where it was opened and let it reach hosts inside our network.
bool IsRemoteProvider(const OUString& service) {
    static const char* const remote[] = {"com.sun.star.ucb.WebDAVContentProvider",
                                         "com.sun.star.ucb.FTPContentProvider", "com.sun.star.ucb.CmisContentProvider",
                                         "com.sun.star.ucb.GIOContentProvider",
                                         "com.sun.star.ucb.GnomeVFSContentProvider"};
    for (const char* name : remote) {
        if (service.equalsAscii(name)) return true;
    }
    return false;
}

enum class ProfileState { Ready, NeedsRestart, Failed };

// Makes our private profile ready. The office reads its content providers once, at its start: after
// they were cut off it has to be started again.
ProfileState PrepareProfile(const Reference<css::uno::XComponentContext>& context) {
    try {
        ProfileSettings settings(context);
        // Until a profile has recorded the version of the office it runs with, every start takes
        // itself for the first after an upgrade and spends seconds on graphics self-tests. An office
        // with a window records it once a document window shows; a headless one never does. Only
        // a matter of speed: a failure is ignored.
        try {
            OUString running;
            settings.Get("/org.openoffice.Setup/Product", "ooSetupVersion") >>= running;
            if (!running.isEmpty())
                settings.Ensure("/org.openoffice.Setup/Product", "ooSetupLastVersion", css::uno::Any(running));
        } catch (const css::uno::Exception&) {}
        const bool cut = settings.RemoveElements(
            "/org.openoffice.ucb.Configuration/ContentProviders/Local/SecondaryKeys/Office/ProviderData",
            [](const Reference<css::container::XNameAccess>& provider) {
                OUString service;
                provider->getByName("ServiceName") >>= service;
                return IsRemoteProvider(service);
            });
        settings.Flush();
        return cut ? ProfileState::NeedsRestart : ProfileState::Ready;
    } catch (const css::uno::Exception&) {
        return ProfileState::Failed;
    }
}

// Runs a kill at a deadline unless disarmed first. One thread per office, idle between calls.
class Watchdog {
public:
    // sample runs now and then while a deadline is armed.
    Watchdog(const detail::OfficeChild& child, std::function<void()> sample)
        : child_(child), sample_(std::move(sample)), thread_([this] { Run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Arm(std::chrono::milliseconds timeout) {
        {
            std::lock_guard lock(mutex_);
            deadline_ = std::chrono::steady_clock::now() + timeout;
            fired_ = false;
        }
        changed_.notify_all();
    }
    // True when the deadline passed before this call and the process was killed.
    bool Disarm() {
        std::lock_guard lock(mutex_);
        deadline_.reset();
        return fired_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!deadline_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = *deadline_;
            const auto wake = std::min(deadline, std::chrono::steady_clock::now() + kSampleEvery);
            if (changed_.wait_until(lock, wake) == std::cv_status::timeout && deadline_ && *deadline_ == deadline) {
                if (std::chrono::steady_clock::now() < deadline) {
                    sample_();
                    continue;
                }
                child_.Signal();
                fired_ = true;
                deadline_.reset();
            }
        }
    }

    static constexpr std::chrono::milliseconds kSampleEvery{100};
    const detail::OfficeChild& child_;
    std::function<void()> sample_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool fired_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace

std::filesystem::path DefaultProfileFolder() {
    const std::string cache = fileio::CacheHome();
    return cache.empty() ? std::filesystem::path() : std::filesystem::path(cache) / "loomfold" / "office-profile";
}

struct Office::Impl {
    explicit Impl(OfficeSettings s) : settings(std::move(s)), watchdog(child, [this] { SampleMemory(); }) {
        if (settings.programFolder.empty()) settings.programFolder = InstalledProgramFolder();
        if (settings.profileFolder.empty()) settings.profileFolder = DefaultProfileFolder();
        std::lock_guard lock(LiveGuard());
        Live().push_back(this);
    }
    ~Impl() {
        {
            std::lock_guard lock(LiveGuard());
            std::erase(Live(), this);
        }
        ReleaseProfile();
    }

    // Every office object of the process, for the exit. Made at the first office's making, so
    // they outlast any office object held in a static.
    static std::vector<Impl*>& Live() {
        static std::vector<Impl*> live;
        return live;
    }
    static std::mutex& LiveGuard() {
        static std::mutex guard;
        return guard;
    }

    bool Start(std::string& errorText);
    void Stop();
    // The office is there to be called: connected, the connection open, the office itself alive
    // and the process we started running. An office in its sandbox dies a moment before the
    // sandbox ends, and a call made in that moment must not go to the dead one.
    bool Answers() {
        return desktop.is() && connection.is() && !connection->Closed() && !detail::ProcessEnded(officePid.load()) &&
               child.Running();
    }
    // After a hang or a death: nothing of the old process is kept.
    void Discard();
    void DropHolders() {
        // A holder may unregister itself while dropping; walk a copy.
        const auto holdersNow = holders;
        for (auto* holder : holdersNow) holder->DropOfficeReferences();
    }
    bool TakeProfile(std::string& errorText);
    void ReleaseProfile() { profileLock.Reset(); }
    // Closes the connection and waits until the bridge's own threads (the reader, the writer) have
    // ended. Until then they run on their own and use the UNO runtime; an exit or a kill of the
    // office must not find them running. Proxies still held stay valid objects; their calls fail.
    void DisposeBridge() {
        const auto component = std::move(bridge);
        bridge.clear();
        connection.clear();
        if (!component.is()) return;
        try {
            component->dispose();
        } catch (const css::uno::Exception&) {}
    }
    bool Connect(std::chrono::steady_clock::time_point deadline, std::string& errorText, bool& wantsRestart,
                 bool& squatted);
    bool TryConnect(const Reference<css::uno::XComponentContext>& local, OUString& lastMessage);
    // Kills the process and removes its pipe's socket, which a killed office leaves behind, and
    // what it left in its private /tmp.
    void EndChild() {
        const pid_t office = officePid.exchange(0);
        child.Kill();
        RemovePipeSocket();
        if (sandboxed) {
            WaitUntilGone(office);
            EmptyPrivateFolder(PrivateTmp());
        }
        runningFolder.clear();
    }
    // Notes how close the office came to its memory ceiling, so a death there can be told apart.
    void SampleMemory() {
        const pid_t office = officePid.load();
        if (office <= 0) return;
        std::ifstream status("/proc/" + std::to_string(office) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmSize:")) {
                const std::uint64_t size = std::strtoull(line.c_str() + 7, nullptr, 10) << 10;
                if (size > peakMemory) peakMemory = size;
                break;
            }
        }
    }
    // The office itself runs in the sandbox, as a grandchild that ends with the process we
    // started; its files are removed only once it is gone.
    static void WaitUntilGone(pid_t office) {
        for (int round = 0; office > 0 && round < 200 && ::kill(office, 0) == 0; ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The office's /tmp, holding its pipes and LibreOffice's temporary folders: a folder of ours
    // beside its profile, 0700, emptied at each start and end.
    std::filesystem::path PrivateTmp() const { return profile.string() + ".tmp"; }
    // The one folder the office writes besides its profile and its /tmp: files go both ways there.
    std::filesystem::path Exchange() const { return profile.string() + ".io"; }
    // The socket of the pipe named pipe: in the office's private /tmp, or in the system's when the
    // office runs outside the sandbox. LibreOffice puts our user's id into the name only where it
    // can look our user up, which the sandbox cannot.
    std::string SocketOf(const std::string& pipe) const {
        if (!sandboxed) return detail::PipePath(pipe);
        const std::string withUser = (PrivateTmp() / ("OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe)).string();
        struct stat info {};
        if (::lstat(withUser.c_str(), &info) == 0) return withUser;
        return (PrivateTmp() / ("OSL_PIPE_" + pipe)).string();
    }
    // The argument vector that starts the office: in its sandbox, unless that was turned off.
    bool LaunchArguments(const std::string& pipe, std::string& program, std::vector<std::string>& argv,
                         std::string& errorText);
    // Kills the process group and removes the pipe's socket; from any thread, for the exit. The
    // office is given a moment to be gone, so it writes nothing more where it was writing.
    void KillForExit() {
        const pid_t pid = child.Pid();
        child.Signal();
        for (int round = 0; pid > 0 && round < 100; ++round) {
            siginfo_t info{};
            // Looked at, not collected: the thread that owns the child may be waiting for it.
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0 || info.si_pid == pid)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        RemovePipeSocket();
        if (sandboxed) {
            WaitUntilGone(officePid.exchange(0));
            RemoveOwnFolder(PrivateTmp());
        }
    }
    // Recorded before the office starts, so an exit on a signal removes the socket whenever it comes.
    void SetPipeSocket(const std::string& pipe) {
        const std::lock_guard guard(pipeGuard);
        pipePath = SocketOf(pipe);
    }
    void RemovePipeSocket() {
        const std::lock_guard guard(pipeGuard);
        if (!pipePath.empty()) detail::RemovePipe(pipePath);
        pipePath.clear();
    }

    OfficeSettings settings;
    detail::OfficeChild child;
    Watchdog watchdog;
    Reference<css::uno::XComponentContext> remoteContext;
    Reference<css::frame::XDesktop2> desktop;
    // Our end of the connection; held so that its threads end when we say so.
    Reference<css::lang::XComponent> bridge;
    // The connection under the bridge, held so its descriptor stays ours to look at.
    ::rtl::Reference<SocketConnection> connection;
    std::vector<OfficeReferenceHolder*> holders;
    int starts = 0;
    int launches = 0;
    int startsSeenByExit = 0;
    fileio::UniqueFd profileLock;
    std::filesystem::path profile;
    // The socket of the running office's pipe; empty when none runs. Guarded: an exit on a signal
    // removes it from another thread.
    std::mutex pipeGuard;
    std::string pipePath;
    std::string pipeName;
    // Whether the running office is in its sandbox, and the pid of the office inside it.
    bool sandboxed = false;
    std::atomic<pid_t> officePid{0};
    // The largest address space the office was seen to use during the current call.
    std::atomic<std::uint64_t> peakMemory{0};
    // The folder whose documents the next load reads, and the one the running office sees: a
    // sandbox sees the folder it was made for, and another needs a fresh office.
    std::string wantedFolder;
    std::string runningFolder;
    // Set when the running office is not to be given another document: the next call starts a
    // fresh one.
    bool freshWanted = false;
    // True when the running office took fonts from a document it loaded.
    bool HoldsDocumentFonts() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(EmbeddedFontsOf(profile), ignored)) {
            if (entry.is_regular_file(ignored)) return true;
        }
        return false;
    }
};

bool Office::Impl::LaunchArguments(const std::string& pipe, std::string& program, std::vector<std::string>& argv,
                                   std::string& errorText) {
    const auto office = settings.programFolder / "soffice.bin";
    // soffice.bin itself rather than the soffice script: the script's launcher forks the office
    // as its own child, which would neither get our parent-death signal nor die with it. No
    // safe-mode backup of the profile is packed at every exit: the profile is ours and set up at
    // each start.
    const std::vector<std::string> officeArgs = {office.string(),
                                                 "--headless",
                                                 "--invisible",
                                                 "--norestore",
                                                 "--nologo",
                                                 "--nodefault",
                                                 "--nolockcheck",
                                                 "-env:UserInstallation=" + ToUtf8(FileUrl(profile.string())),
                                                 "-env:SecureUserConfig=false",
                                                 "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"};
    sandboxed = !SandboxTurnedOff();
    if (!sandboxed) {
        program = office.string();
        argv = officeArgs;
        return true;
    }
    program = FindBubblewrap();
    if (program.empty()) {
        errorText = std::string("the office sandbox cannot be made: bubblewrap (bwrap) is not installed; ") +
                    kSandboxVariable + "=off runs the office without it, which is unsafe for documents from others";
        return false;
    }
    // What a document may reach, whatever it links or embeds: the system's programs and fonts, its
    // own folder (read only), the office's profile and exchange folder, a private /tmp holding the
    // office's pipes; no network, no other process.
    argv = {program};
    const auto system = SandboxSystemArguments(settings.programFolder);
    argv.insert(argv.end(), system.begin(), system.end());
    // Later mounts cover earlier ones: the private /tmp goes below a document folder inside /tmp,
    // and above one that holds /tmp. A document straight in /tmp keeps its folder readable, and
    // the office's own /tmp moves to /var/tmp, where LibreOffice puts its pipes when /tmp cannot
    // be written.
    const std::vector<std::string> documents = {"--ro-bind", runningFolder, runningFolder};
    const bool holdsTmp =
        !runningFolder.empty() &&
        std::filesystem::path("/tmp").lexically_relative(runningFolder).string().find("..") == std::string::npos;
    const std::string tmp = holdsTmp ? "/var/tmp" : "/tmp";
    if (holdsTmp) argv.insert(argv.end(), documents.begin(), documents.end());
    argv.insert(argv.end(), {"--bind", PrivateTmp().string(), tmp, "--setenv", "TMPDIR", tmp});
    if (!runningFolder.empty() && !holdsTmp) argv.insert(argv.end(), documents.begin(), documents.end());
    argv.insert(argv.end(), {"--bind", profile.string(), profile.string(), "--bind", Exchange().string(),
                             Exchange().string(), "--chdir", "/"});
    // Our user's entry alone: LibreOffice makes a pipe others may connect to (mode 0777) for a
    // user it cannot look up.
    const std::string users = profile.string() + ".passwd";
    if (fileio::ReplaceFile(users, OurUserEntry()) == 0) argv.insert(argv.end(), {"--ro-bind", users, "/etc/passwd"});
    argv.insert(argv.end(), officeArgs.begin(), officeArgs.end());
    return true;
}

bool Office::Impl::TakeProfile(std::string& errorText) {
    if (profileLock.IsOpen()) return true;
    if (settings.profileFolder.empty()) {
        errorText = "no folder for the office profile: " + fileio::ErrorText(fileio::kNoPrivateHome);
        return false;
    }
    // Every level made here is private, whatever the umask, and one found there must be ours
    // alone: a profile others may write could run their macros and extensions in our office, and
    // its lock and temporary files would be theirs to read.
    if (const int error = fileio::MakePrivateFolder(settings.profileFolder.string())) {
        errorText =
            "cannot use " + settings.profileFolder.string() + " for the office profile: " + fileio::ErrorText(error);
        return false;
    }
    // Two offices on one profile would hand their work to each other: each of ours takes a slot
    // that no other office of this user holds at the moment.
    int slotError = 0;
    std::string slotPath;
    fileio::HeldFolder profiles;
    if (const int error = profiles.Open(settings.profileFolder.string())) {
        errorText =
            "cannot use " + settings.profileFolder.string() + " for the office profile: " + fileio::ErrorText(error);
        return false;
    }
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const std::string lockName = "slot" + std::to_string(slot) + ".lock";
        const auto lockPath = settings.profileFolder / lockName;
        // Opened for appending only to be locked: nothing is ever written to it.
        fileio::UniqueFd fd;
        if (const int error = profiles.OpenForAppend(lockName, fd, 0600)) {
            slotError = error;
            slotPath = lockPath.string();
            continue;
        }
        struct stat lockInfo {};
        if (::fstat(fd.Get(), &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode) || lockInfo.st_uid != ::geteuid()) {
            slotError = fileio::kNotPrivate;
            slotPath = lockPath.string();
            continue;
        }
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        profile = settings.profileFolder / ("slot" + std::to_string(slot));
        // Made before the office starts: the sandbox binds them.
        int folderError = 0;
        for (const auto& folder : {profile, Exchange(), PrivateTmp()}) {
            folderError = fileio::MakePrivateFolder(folder.string());
            if (folderError != 0) {
                slotPath = folder.string();
                break;
            }
        }
        if (folderError == 0) {
            profileLock = std::move(fd);
            return true;
        }
        // A slot someone else made first is an attack on every slot: said at once, never skipped.
        profile.clear();
        errorText = "cannot use " + slotPath + " for the office profile: " + fileio::ErrorText(folderError);
        return false;
    }
    errorText = slotError != 0 ? "cannot use " + slotPath + " for the office profile: " + fileio::ErrorText(slotError)
                               : "no office profile is free below " + settings.profileFolder.string();
    return false;
}

bool Office::Impl::TryConnect(const Reference<css::uno::XComponentContext>& local, OUString& lastMessage) {
    try {
        // Our own connection rather than LibreOffice's connector, which looks for pipes in the
        // system's /tmp only; a bridge of our own, so we can end its threads.
        const int fd = detail::ConnectSocket(pipePath, true);
        if (fd < 0) {
            lastMessage = ToOUString(std::string("cannot connect to the office's pipe: ") + std::strerror(errno));
            return false;
        }
        const ::rtl::Reference<SocketConnection> socket(new SocketConnection(fd));
        // The listener of this very connection must be our office, not whoever took its name
        // since it was looked at.
        struct ucred peer {};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() ||
            !detail::IsProcessOrDescendant(peer.pid, child.Pid())) {
            lastMessage = "the office's pipe is not answered by the office";
            return false;
        }
        officePid = peer.pid;
        Reference<css::bridge::XBridge> made = css::bridge::BridgeFactory::create(local)->createBridge(
            "", "urp", Reference<css::connection::XConnection>(socket.get()), nullptr);
        bridge.set(made, UNO_QUERY_THROW);
        connection = socket;
        Reference<css::uno::XComponentContext> context(made->getInstance("StarOffice.ComponentContext"),
                                                       UNO_QUERY_THROW);
        desktop = css::frame::Desktop::create(context);
        remoteContext = context;
        return true;
    } catch (const css::uno::Exception& e) {
        lastMessage = e.Message;
    }
    return false;
}

bool Office::Impl::Connect(std::chrono::steady_clock::time_point deadline, std::string& errorText, bool& wantsRestart,
                           bool& squatted) {
    wantsRestart = false;
    squatted = false;
    auto local = LocalContext(settings.programFolder, errorText);
    if (!local.is()) return false;
    OUString lastMessage;
    while (true) {
        // The sandboxed office names its socket when it makes it.
        if (sandboxed) SetPipeSocket(pipeName);
        // Our office's, or nobody's yet: a name someone else took first is never connected to, or
        // our passwords and documents would go to whoever sits there.
        std::string foreign;
        const auto check = detail::CheckPipe(pipePath, child.Pid(), foreign);
        if (check == detail::PipeCheck::Foreign) {
            squatted = true;
            errorText = foreign;
            return false;
        }
        if (check == detail::PipeCheck::Missing) lastMessage = "the office does not listen on its pipe yet";
        if (check == detail::PipeCheck::Ours && TryConnect(local, lastMessage)) return true;
        desktop.clear();
        DisposeBridge();
        if (!child.Running()) {
            const int code = child.ExitCode();
            wantsRestart = code == kOfficeWantsRestart1 || code == kOfficeWantsRestart2;
            errorText = "the office process ended before it answered (exit code " + std::to_string(code) + ")";
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            errorText = "the office did not answer on its pipe in time: " + ToUtf8(lastMessage);
            return false;
        }
        std::this_thread::sleep_for(kConnectPoll);
    }
}

bool Office::Impl::Start(std::string& errorText) {
    if (officesEnded) {
        errorText = "the program is ending";
        return false;
    }
    // A sandbox sees the folder it was made for only.
    const bool folderSeen = wantedFolder.empty() || wantedFolder == runningFolder || !sandboxed;
    if (Answers() && folderSeen && !freshWanted) return true;
    freshWanted = false;
    if (desktop.is() || remoteContext.is() || bridge.is() || child.Pid() > 0) Discard();
    IgnoreBrokenPipes();
    if (!TakeProfile(errorText)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // Sockets of our offices killed earlier (by a kill from outside, a crash of this program).
    static std::once_flag staleRemoved;
    std::call_once(staleRemoved, [] { detail::RemoveStalePipes(); });
    // Restarts after setting up a new profile and after cutting it off the network, and fresh names
    // while someone else takes ours.
    for (int attempt = 0; attempt < 5; ++attempt) {
        pipeName = detail::NewPipeName();
        runningFolder = wantedFolder;
        std::string program;
        std::vector<std::string> argv;
        if (!LaunchArguments(pipeName, program, argv, errorText)) return false;
        EmptyPrivateFolder(PrivateTmp());
        RemoveOwnFolder(EmbeddedFontsOf(profile));
        SetPipeSocket(pipeName);
        if (!child.Start(program, argv, OfficeEnvironment(profile, PrivateTmp()), MemoryCeiling(), errorText))
            return false;
        ++launches;
        bool wantsRestart = false;
        bool squatted = false;
        if (Connect(deadline, errorText, wantsRestart, squatted)) {
            const ProfileState state = PrepareProfile(remoteContext);
            if (state == ProfileState::Ready) {
                ++starts;
                return true;
            }
            if (state == ProfileState::Failed) {
                errorText = "the office profile cannot be cut off the network";
                EndChild();
                return false;
            }
            desktop.clear();
            remoteContext.clear();
            DisposeBridge();
            wantsRestart = true;
        }
        // bubblewrap ends at once, with a word on its standard error, where it cannot make the
        // sandbox (no user namespaces): say how to run without it.
        if (sandboxed && !wantsRestart && !squatted && child.ExitCode() == 1)
            errorText = std::string("the office sandbox cannot be made here (") + errorText + "); " + kSandboxVariable +
                        "=off runs the office without it, which is unsafe for documents from others";
        EndChild();
        if (!wantsRestart && !squatted) return false;
    }
    return false;
}

void Office::Impl::Discard() {
    DropHolders();
    EndChild();
    // The bridge is gone with the process; these only release dead proxies.
    desktop.clear();
    remoteContext.clear();
    DisposeBridge();
}

void Office::Impl::Stop() {
    DropHolders();
    if (desktop.is() && child.Running()) {
        watchdog.Arm(kStopGrace);
        try {
            desktop->terminate();
        } catch (const css::uno::Exception&) {
            // A dying office often takes the bridge down before it answers: that is the end we want.
        }
        watchdog.Disarm();
    }
    desktop.clear();
    remoteContext.clear();
    // The bridge's reader sees the office go and would tear the bridge down on its own thread,
    // which may still run when this program exits right after Stop.
    DisposeBridge();
    if (!child.WaitForEnd(static_cast<int>(std::chrono::milliseconds(kStopGrace).count()))) child.Kill();
    EndChild();
}

Office::Office(OfficeSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

namespace {

// Set while the process exits. The UNO runtime's own statics may already be gone by the time an
// office held in a static is destroyed, so that office is left without a single UNO call and its
// references are left to the exit instead of released into a dead runtime. It is not killed there
// either; the parent-death signal ends the office once this process is gone.
std::atomic<bool> processExiting{false};

// The bridge's reader and writer threads run until the connection closes, and an exit leaves them
// running while the statics of the UNO runtime and ours are destroyed under them: a crash at exit,
// now and then, on a busy machine. So the exit first closes each office's connection and waits for
// those threads to end, while the runtime is still whole. Only the bridge is ended, locally: the
// office gets no call and is left to the parent-death signal, and a proxy still held somewhere
// stays a valid object whose calls fail.
void EndBridgesAtExit() {
    processExiting = true;
    std::lock_guard lock(Office::Impl::LiveGuard());
    for (auto* impl : Office::Impl::Live()) impl->DisposeBridge();
}

// Registered after each start, so after the runtime's statics that the start made: exit handlers
// and statics' destructors run in the reverse order of their making, so this one runs before
// those, and before the destructor of any static office object made earlier. Running it once more
// is harmless.
void EndBridgesAtExitLater() { std::atexit(EndBridgesAtExit); }

}  // namespace

void EndEveryOfficeForExit() {
    std::lock_guard lock(Office::Impl::LiveGuard());
    officesEnded = true;
    for (auto* impl : Office::Impl::Live()) impl->KillForExit();
}

Office::~Office() {
    if (processExiting) {
        (void)impl_.release();
        return;
    }
    impl_->Stop();
}

bool Office::Start(std::string& errorText) {
    impl_->watchdog.Arm(kStartTimeout + std::chrono::seconds(5));
    const bool started = impl_->Start(errorText);
    impl_->watchdog.Disarm();
    if (started && impl_->starts != impl_->startsSeenByExit) {
        impl_->startsSeenByExit = impl_->starts;
        EndBridgesAtExitLater();
    }
    return started;
}

void Office::Stop() { impl_->Stop(); }

// Only the signal: the thread that uses this office notices the death in its call (or at the next
// one) and reaps the process, as after a crash.
void Office::KillProcess() { impl_->child.Signal(); }

void Office::SetCallTimeout(std::chrono::milliseconds timeout) { impl_->settings.callTimeout = timeout; }

std::chrono::milliseconds Office::CallTimeout() const { return impl_->settings.callTimeout; }

pid_t Office::ProcessId() const { return impl_->child.Pid(); }

pid_t Office::OfficeProcessId() const { return impl_->child.Pid() > 0 ? impl_->officePid.load() : 0; }

bool Office::Running() { return impl_->Answers(); }

int Office::Starts() const { return impl_->starts; }

int Office::Launches() const { return impl_->launches; }

void Office::SetDocumentFolder(const std::string& folder) {
    // A folder the office may not see is never made for: its documents are read from copies.
    impl_->wantedFolder = MayShowFolder(folder) ? folder : impl_->runningFolder;
}

std::string Office::ExchangeFolder() {
    std::string ignored;
    return impl_->TakeProfile(ignored) ? impl_->Exchange().string() : std::string();
}

std::string Office::PipePath() const {
    const std::lock_guard guard(impl_->pipeGuard);
    return impl_->pipePath;
}

bool OfficeProgramInstalled() {
    std::error_code ec;
    return std::filesystem::is_regular_file(InstalledProgramFolder() / "soffice.bin", ec);
}

mode_t UsualMode() {
    // Read, not set and reset: umask() changes the mask of every thread while it is called.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

Office& SharedOffice() {
    static Office office;
    return office;
}

void StopTogether(const std::vector<Office*>& offices) {
    std::vector<std::thread> stops;
    for (std::size_t i = 1; i < offices.size(); ++i) {
        try {
            stops.emplace_back([office = offices[i]] { office->Stop(); });
        } catch (const std::exception&) {
            // No thread to be had: this one is stopped in turn.
            offices[i]->Stop();
        }
    }
    if (!offices.empty()) offices.front()->Stop();
    for (std::thread& stop : stops) stop.join();
}

void RegisterHolder(Office& office, OfficeReferenceHolder* holder) { office.impl().holders.push_back(holder); }

void UnregisterHolder(Office& office, OfficeReferenceHolder* holder) {
    auto& holders = office.impl().holders;
    std::erase(holders, holder);
}

int Call(Office& office, const OfficeCallBody& body, std::string& errorText) {
    auto& impl = office.impl();
    std::string startError;
    if (!office.Start(startError)) {
        impl.Discard();
        errorText = "The office could not be started: " + startError;
        return kOfficeCannotStart;
    }
    std::string message;
    bool bridgeGone = false;
    impl.peakMemory = 0;
    impl.watchdog.Arm(impl.settings.callTimeout);
    try {
        body(impl.desktop, impl.remoteContext);
        if (!impl.watchdog.Disarm()) return 0;
    } catch (const css::lang::DisposedException& e) {
        bridgeGone = true;
        message = ToUtf8(e.Message);
    } catch (const css::uno::Exception& e) {
        message = ToUtf8(e.Message);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown failure";
    }
    const bool timedOut = impl.watchdog.Disarm();
    // The bridge notices a dead office a moment before the process can be reaped.
    if (bridgeGone) impl.child.WaitForEnd(2000);
    const bool alive = !bridgeGone && impl.Answers();
    if (!timedOut && alive) {
        errorText = message.empty() ? "LibreOffice refused the operation" : message;
        return kOfficeFailed;
    }
    // Seen within a tenth of a second of its death: an office that close to its ceiling ended on it.
    const bool memoryExhausted = impl.peakMemory.load() >= MemoryCeiling() / 10 * 8;
    impl.Discard();
    if (timedOut) {
        // Whole seconds where the time-out is some, else milliseconds: a time-out below a second is
        // no "0 seconds".
        const auto timeout = impl.settings.callTimeout;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
        const std::string within = timeout.count() % 1000 == 0
                                       ? std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")
                                       : std::to_string(timeout.count()) + " ms";
        errorText = "The office did not answer within " + within + " (time-out) and was stopped";
        return kOfficeTimedOut;
    }
    errorText = "The office process ended during the operation";
    if (memoryExhausted)
        errorText += " (it reached its memory ceiling of " + std::to_string(MemoryCeiling() >> 20) + " MB, which " +
                     kMemoryVariable + " sets)";
    return kOfficeEnded;
}

namespace {
// Whether a holder other than loader keeps a document open in the office.
bool HeldByOther(const Office::Impl& impl, const OfficeReferenceHolder* loader) {
    for (const auto* holder : impl.holders) {
        if (holder != loader && holder->HoldsDocument()) return true;
    }
    return false;
}

// A document held by another holder than loader keeps a sandboxed office on the folder it runs for.
bool HeldOnOtherFolder(Office::Impl& impl, const OfficeReferenceHolder* loader, const std::string& folder) {
    if (!impl.sandboxed || impl.child.Pid() <= 0 || folder == impl.runningFolder) return false;
    return HeldByOther(impl, loader);
}
}  // namespace

namespace {

std::mutex beforeHandingGuard;
std::function<void(const std::string&)> beforeHanding;

// Whether the office may read document where it lies: only where nobody but us could change what
// its name leads to before the office opens it (a folder that is not shared, reached from "/"
// without another user's link), where the name still leads to the file open, and where the
// office may see the folder.
bool ReadsInPlace(Office::Impl& impl, const OfficeReferenceHolder& loader, const fileio::TracedFile& document,
                  const std::string& path) {
    if (document.standing.shared || !IsUtf8(path)) return false;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != document.info.st_dev ||
        named.st_ino != document.info.st_ino)
        return false;
    if (SandboxTurnedOff()) return true;
    return MayShowFolder(document.folder) && !HeldOnOtherFolder(impl, &loader, document.folder);
}

}  // namespace

void SetBeforeHandingDocument(std::function<void(const std::string& path)> hook) {
    const std::lock_guard guard(beforeHandingGuard);
    beforeHanding = std::move(hook);
}

bool AdmitDocument(Office& office, const OfficeReferenceHolder& loader, const fileio::TracedFile& document,
                   std::string& path) {
    path = (document.folder == "/" ? "" : document.folder) + "/" + document.name;
    {
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard guard(beforeHandingGuard);
            hook = beforeHanding;
        }
        if (hook) hook(path);
    }
    auto& impl = office.impl();
    // Fonts an earlier document brought stay in its office and would draw this one: it gets a
    // fresh office, unless another document held there needs this one.
    if (impl.child.Pid() > 0 && !HeldByOther(impl, &loader) && impl.HoldsDocumentFonts()) impl.freshWanted = true;
    const bool inPlace = ReadsInPlace(impl, loader, document, path);
    if (!SandboxTurnedOff()) impl.wantedFolder = inPlace ? document.folder : impl.runningFolder;
    if (!inPlace) path.clear();
    return inPlace;
}

bool Office::SeesFolder(const std::string& folder) {
    // The documents of a folder no office may see are read from copies in any office.
    return !MayShowFolder(folder) || !HeldOnOtherFolder(*impl_, nullptr, folder);
}

int CopyForOffice(Office& office, int fd, const std::string& name, fileio::StagingFolder& copy, std::string& path) {
    path.clear();
    const std::string exchange = office.ExchangeFolder();
    if (exchange.empty()) return ENOENT;
    if (const int error = copy.Create(exchange, ".loomfold-copy")) return error;
    // A name the office cannot be given keeps its extension, by which the office may tell the type.
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::string target =
        copy / (IsUtf8(name) ? name : "document" + (IsUtf8(extension) ? extension : std::string()));
    fileio::AtomicReplacement file;
    if (const int error = file.Open(target)) return error;
    if (const int error = fileio::CopyData(fd, 0, file.Fd())) return error;
    if (const int error = file.Commit()) return error;
    path = target;
    return 0;
}

OfficeOutput::OfficeOutput(Office& office, const std::string& extension) : name_("out." + extension) {
    const std::string exchange = office.ExchangeFolder();
    if (!exchange.empty() && folder_.Create(exchange, ".loomfold-output") == 0) path_ = folder_ / name_;
}

int OfficeOutput::MoveTo(const std::string& target) {
    if (path_.empty()) return ENOENT;
    // From our folder to the target's, each held: a name on either way swapped meanwhile for a
    // link leads nowhere.
    fileio::HeldFolder into;
    std::string name;
    if (const int error = into.OpenParent(target, name)) return error;
    const int error = folder_.Held().Rename(name_, into, name);
    if (error != EXDEV) return error;
    // Another file system: copied, and replaced as a whole.
    fileio::UniqueFd file;
    if (const int failure = folder_.Held().OpenForReading(name_, file)) return failure;
    fileio::AtomicReplacement replacement;
    if (const int failure = replacement.Open(into, name)) return failure;
    if (const int failure = fileio::CopyData(file.Get(), 0, replacement.Fd())) return failure;
    return replacement.Commit();
}

void CloseDocument(Office& office, Reference<css::lang::XComponent>& document) {
    if (!document.is()) return;
    std::string ignored;
    // Asked inside the call: the office may have died since the document was loaded, and a
    // question to a proxy of a dead office throws. The call notices the death first, and the
    // holders drop their references, this one included.
    Call(
        office,
        [&](auto&, auto&) {
            Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
            if (closeable.is()) closeable->close(true);
        },
        ignored);
    document.clear();
}

OUString ToOUString(const std::string& utf8) {
    return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

std::string ToUtf8(const OUString& text) {
    const ::rtl::OString bytes = ::rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

OUString FileUrl(const std::string& path) {
    OUString url;
    ::osl::FileBase::getFileURLFromSystemPath(ToOUString(path), url);
    return url;
}

}  // namespace platform::office
