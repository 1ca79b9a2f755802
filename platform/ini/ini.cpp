#include "platform/ini/ini.h"

#include "platform/ini/ini_document.h"
#include "platform/fileio/fileio.h"
#include "platform/text/trim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform::ini {
namespace {

using detail::IniDocument;
using detail::ReadableValue;
using platform::text::TrimLineBlanks;

// Settings files hold a few kilobytes. A larger file is not one of ours: it reads as empty and is
// never rewritten, so nothing in it is lost and it is never pulled into memory.
constexpr off_t kLargestSettingsFile = 16 * 1024 * 1024;
constexpr std::size_t kCachedFiles = 16;
// A file changed this recently may change again within the file system's timestamp resolution
// without its size changing, so its cached copy is not trusted yet.
constexpr time_t kRacyChangeSeconds = 2;

// What tells one version of a file from another without reading it.
struct Identity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    explicit Identity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim) {}
    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

class DocumentCache {
public:
    // The cached document when the file is unchanged by its identity alone.
    std::shared_ptr<const IniDocument> Find(const std::string& path, const Identity& identity) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = entries_.find(path);
        if (found == entries_.end() || found->second.racy || !(found->second.identity == identity)) return nullptr;
        found->second.lastUse = ++clock_;
        return found->second.document;
    }

    // The cached document when the file holds the same bytes as when it was cached.
    std::shared_ptr<const IniDocument> FindSameText(const std::string& path, std::size_t textHash) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = entries_.find(path);
        if (found == entries_.end() || found->second.textHash != textHash) return nullptr;
        return found->second.document;
    }

    void Store(const std::string& path, const Identity& identity, std::size_t textHash,
               std::shared_ptr<const IniDocument> document) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (entries_.size() >= kCachedFiles && !entries_.count(path)) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            entries_.erase(oldest);
        }
        const bool racy = std::time(nullptr) - identity.changed.tv_sec < kRacyChangeSeconds;
        entries_.insert_or_assign(path, Entry{identity, textHash, std::move(document), ++clock_, racy});
    }

    void Forget(const std::string& path) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.erase(path);
    }

private:
    struct Entry {
        Identity identity;
        std::size_t textHash;
        std::shared_ptr<const IniDocument> document;
        std::uint64_t lastUse;
        bool racy;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
};

std::size_t TextHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

DocumentCache& Cache() {
    static DocumentCache cache;
    return cache;
}

bool ReadAll(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > static_cast<std::size_t>(kLargestSettingsFile)) return false;
    }
}

bool IsUsablePath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

// The parsed file, or nullptr when it is missing, not a regular file, unreadable or too large.
std::shared_ptr<const IniDocument> Load(const std::string& path) {
    struct stat st {};
    if (!IsUsablePath(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kLargestSettingsFile) {
        Cache().Forget(path);
        return nullptr;
    }
    if (auto cached = Cache().Find(path, Identity(st))) return cached;
    // Opened as a regular file only, so that a FIFO swapped in after the check cannot hang the read.
    fileio::UniqueFd file;
    std::string bytes;
    if (fileio::OpenRegularFile(path, file, &st) != 0 || !ReadAll(file.Get(), bytes)) return nullptr;
    // Reading is cheap next to parsing: a recently changed file that still holds the same text
    // (typically our own last write) keeps its parsed form.
    const std::size_t textHash = TextHash(bytes);
    std::shared_ptr<const IniDocument> document = Cache().FindSameText(path, textHash);
    if (!document) document = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
    Cache().Store(path, Identity(st), textHash, document);
    return document;
}

std::optional<std::string_view> Lookup(const IniDocument* document, std::string_view section, std::string_view key) {
    if (document == nullptr) return std::nullopt;
    const auto raw = document->RawValue(section, key);
    if (!raw) return std::nullopt;
    return ReadableValue(*raw);
}

// The Windows calls take C strings: a name or value ends at its first NUL.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool IsWritableSectionName(std::string_view section) {
    const std::string_view name = TrimLineBlanks(section);
    return !name.empty() && name.find_first_of("]\r\n") == std::string_view::npos;
}

// A key name must read back as itself: no "=", no line break, and not looking like a section
// header or a comment.
bool IsWritableKeyName(std::string_view key) {
    const std::string_view name = TrimLineBlanks(key);
    return !name.empty() && name.find_first_of("=\r\n") == std::string_view::npos && name.front() != '[' &&
           name.front() != ';';
}

// The text to store so that a read gives the value back exactly: a read strips blanks around a
// value and one pair of enclosing quotes, so such a value is stored inside one more pair.
std::string StoredForm(std::string_view value) {
    if (ReadableValue(value) == value) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

// Applies edit to the file and writes the result through a temporary file and a rename, so that
// readers never see a half-written file. False on any failure; the file is then unchanged.
bool Rewrite(const std::string& iniPath, const std::function<bool(IniDocument&)>& edit) {
    if (!IsUsablePath(iniPath)) return false;
    // A settings file kept as a link (as dotfile managers do) is rewritten where it points, where
    // the link may be followed at all.
    std::string target;
    if (fileio::ResolveWriteTarget(iniPath, target) != 0) return false;
    struct stat st {};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;

    // The folder is the one thing a rename leaves in place, so writers of the file queue on it.
    const fileio::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) return false;
    while (::flock(dir.Get(), LOCK_EX) != 0)
        if (errno != EINTR) return false;

    const bool exists = ::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return false;
    // No write bit counts as read-only for everyone, as the read-only attribute does on Windows;
    // the rename would otherwise replace a file its owner protected.
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
                   ::faccessat(dir.Get(), name.c_str(), W_OK, AT_EACCESS) != 0))
        return false;

    IniDocument document;
    if (exists) {
        const auto current = Load(target);
        if (!current) return false;
        document = *current;
    }
    if (!edit(document)) return true;
    const std::string bytes = document.Serialize();

    // The file, new or rewritten, is the user's alone, whatever the umask and whatever bits the old
    // one had: settings hold recent paths and search texts, and a file others may write could send
    // the user's documents anywhere. When root rewrites a user's file, the owner stays. Flushed to
    // disk: a crash just after a change must not leave the user's settings empty.
    fileio::ReplaceOptions options;
    options.mode = 0600;
    options.durable = true;
    options.keepOwner = true;
    if (fileio::ReplaceFile(target, bytes, options) != 0) return false;
    if (::fstatat(dir.Get(), name.c_str(), &st, 0) == 0)
        Cache().Store(target, Identity(st), TextHash(bytes), std::make_shared<const IniDocument>(std::move(document)));
    return true;
}

// A delete on a file that does not exist, or that lacks what is to be deleted, has nothing to do.
bool NeedsRewrite(const std::string& iniPath, const std::function<bool(const IniDocument&)>& holdsIt) {
    const auto document = Load(iniPath);
    return document && holdsIt(*document);
}

// At most bufferChars-1 characters of text before its first NUL, never splitting a character.
std::string FitBuffer(std::string_view text, std::size_t bufferChars) {
    text = UpToNul(text);
    if (bufferChars == 0) return {};
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == bufferChars - 1) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace

std::string GetProfileString(const std::string& iniPath, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferChars) {
    try {
        const auto document = Load(iniPath);
        const auto value = Lookup(document.get(), UpToNul(section), UpToNul(key));
        return FitBuffer(value ? *value : defaultValue, bufferChars);
    } catch (...) {
        return {};
    }
}

long GetProfileInt(const std::string& iniPath, std::string_view section, std::string_view key, long defaultValue) {
    try {
        const auto document = Load(iniPath);
        const auto value = Lookup(document.get(), UpToNul(section), UpToNul(key));
        if (!value) return defaultValue;
        std::string_view text = *value;
        const bool negative = !text.empty() && text.front() == '-';
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return defaultValue;
        // Digits beyond the range of the result saturate instead of wrapping around.
        unsigned long long magnitude = 0;
        const unsigned long long limit = negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
        for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; text.remove_prefix(1)) {
            const unsigned digit = static_cast<unsigned>(text.front() - '0');
            magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
        }
        return negative
                   ? (magnitude > static_cast<unsigned long long>(LONG_MAX) ? LONG_MIN : -static_cast<long>(magnitude))
                   : static_cast<long>(magnitude);
    } catch (...) {
        return defaultValue;
    }
}

bool WriteProfileString(const std::string& iniPath, std::string_view section, std::string_view key,
                        std::string_view value) {
    try {
        section = UpToNul(section);
        key = UpToNul(key);
        value = UpToNul(value);
        if (!IsWritableSectionName(section) || !IsWritableKeyName(key) ||
            value.find_first_of("\r\n") != std::string_view::npos)
            return false;
        const std::string stored = StoredForm(value);
        return Rewrite(iniPath, [&](IniDocument& document) { return document.Set(section, key, stored); });
    } catch (...) {
        return false;
    }
}

bool WriteProfileStrings(const std::string& iniPath, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    try {
        section = UpToNul(section);
        if (!IsWritableSectionName(section)) return false;
        bool allWritable = true;
        std::vector<std::pair<std::string_view, std::string>> stored;
        stored.reserve(entries.size());
        for (const auto& [key, value] : entries) {
            const std::string_view name = UpToNul(key);
            const std::string_view text = UpToNul(value);
            if (!IsWritableKeyName(name) || text.find_first_of("\r\n") != std::string_view::npos) {
                allWritable = false;
                continue;
            }
            stored.emplace_back(name, StoredForm(text));
        }
        const bool rewritten = Rewrite(iniPath, [&](IniDocument& document) {
            bool changed = false;
            for (const auto& [key, value] : stored) changed = document.Set(section, key, value) || changed;
            return changed;
        });
        return rewritten && allWritable;
    } catch (...) {
        return false;
    }
}

bool DeleteProfileKey(const std::string& iniPath, std::string_view section, std::string_view key) {
    try {
        section = UpToNul(section);
        key = UpToNul(key);
        if (!NeedsRewrite(iniPath, [&](const IniDocument& d) { return d.RawValue(section, key).has_value(); }))
            return true;
        return Rewrite(iniPath, [&](IniDocument& document) { return document.RemoveKey(section, key); });
    } catch (...) {
        return false;
    }
}

bool DeleteProfileSection(const std::string& iniPath, std::string_view section) {
    try {
        section = UpToNul(section);
        if (!NeedsRewrite(iniPath, [&](const IniDocument& d) { return d.HasSection(section); })) return true;
        return Rewrite(iniPath, [&](IniDocument& document) { return document.RemoveSection(section); });
    } catch (...) {
        return false;
    }
}

std::vector<std::string> GetProfileSectionKeys(const std::string& iniPath, std::string_view section) {
    try {
        const auto document = Load(iniPath);
        return document ? document->Keys(UpToNul(section)) : std::vector<std::string>();
    } catch (...) {
        return {};
    }
}

}  // namespace platform::ini
