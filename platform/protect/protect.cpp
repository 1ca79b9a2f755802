#include "platform/protect/protect.h"

#include "platform/fileio/fileio.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace platform::protect {
namespace {

// Marks a sealed value; the rest is base64 of nonce followed by the secretbox (MAC + cipher text).
constexpr std::string_view kMarker = "{lomf-sealed:v1}";
constexpr const char* kKeyFileName = "sealing.key";
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string KeyPath(const std::string& keyFolder) {
    std::string folder = keyFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + kKeyFileName;
}

// Corrupt: this user's own regular file, but not one whole key (truncated, grown, emptied). Such a
// file can be replaced; the secrets it sealed are lost with it either way. Exposed: a key others
// could read (its mode lets them, or its folder is open to others): whoever read it can open every
// password it sealed. It is refused and left as it is, never tightened and used on, nor silently
// replaced: the user learns that those passwords may be known and must be changed.
enum class KeyFile { Loaded, Missing, Corrupt, Exposed, Unusable };

// Reads the key file. Refuses anything but a regular file of this user holding exactly one key,
// because a key someone else could have written or read protects nothing.
KeyFile LoadKey(const std::string& path, Key& key) {
    fileio::FolderStanding folder;
    if (fileio::TraceFolder(path.substr(0, path.rfind('/')), folder) != 0) return KeyFile::Unusable;
    fileio::UniqueFd file;
    struct stat st {};
    const int error = fileio::OpenRegularFile(path, file, &st, fileio::OpenLinks::Refuse);
    if (error != 0) return error == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    if (st.st_uid != ::geteuid()) return KeyFile::Unusable;
    if (folder.shared || (st.st_mode & 077) != 0) return KeyFile::Exposed;
    if (st.st_size != static_cast<off_t>(key.size())) return KeyFile::Corrupt;
    std::size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(file.Get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return KeyFile::Unusable;
        if (n == 0) return KeyFile::Corrupt;
        got += static_cast<std::size_t>(n);
    }
    return KeyFile::Loaded;
}

// Makes a new key file. The key is written completely to an exclusive temporary file first and
// then linked to its name, which never replaces an existing file: when two processes race, both
// end up with the winner's key and no process ever reads a half-written one. A corrupt key file is
// the one file it does replace, so sealing works again after the damage. Flushed to disk: a key
// lost in a crash takes every secret sealed with it.
bool CreateKey(const std::string& path, Key& key, bool replaceCorrupt) {
    randombytes_buf(key.data(), key.size());
    fileio::ReplaceOptions options;
    options.mode = 0600;
    options.durable = true;
    options.atLink = fileio::AtLink::Replace;
    options.onlyIfAbsent = !replaceCorrupt;
    const int error =
        fileio::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), options);
    if (error == 0) return true;
    return error == EEXIST && LoadKey(path, key) == KeyFile::Loaded;
}

std::string ToBase64(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_encoded_len(bytes.size(), kBase64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kBase64Variant);
    text.resize(text.find('\0'));
    return text;
}

bool FromBase64(std::string_view text, std::vector<unsigned char>& bytes) {
    // Nothing decodes to nothing; libsodium must not be handed the null buffer of an empty vector.
    if (text.empty()) {
        bytes.clear();
        return true;
    }
    bytes.resize(text.size());
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          kBase64Variant) != 0 ||
        end != text.data() + text.size())
        return false;
    bytes.resize(length);
    return true;
}

}  // namespace

bool IsSealed(std::string_view stored) { return stored.substr(0, kMarker.size()) == kMarker; }

void KeepOutOfCoreDumps() {
    // Not dumpable: no core file and no ptrace by other processes of the user. A core limit of 0
    // besides, for a core pipe that ignores the flag.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
}

std::string Seal(std::string_view clearText, const std::string& keyFolder) {
    try {
        if (clearText.empty() || keyFolder.empty() || !SodiumReady()) return {};
        KeepOutOfCoreDumps();
        const std::string path = KeyPath(keyFolder);
        KeyHolder holder;
        const KeyFile found = LoadKey(path, holder.key);
        if (found == KeyFile::Unusable || found == KeyFile::Exposed) return {};
        if (found != KeyFile::Loaded && !CreateKey(path, holder.key, found == KeyFile::Corrupt)) return {};

        std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clearText.size());
        unsigned char* nonce = box.data();
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                                  reinterpret_cast<const unsigned char*>(clearText.data()), clearText.size(), nonce,
                                  holder.key.data()) != 0)
            return {};
        return std::string(kMarker) + ToBase64(box);
    } catch (...) {
        return {};
    }
}

std::string KeyProblem(const std::string& keyFolder) {
    try {
        if (keyFolder.empty()) return {};
        const std::string path = KeyPath(keyFolder);
        KeyHolder holder;
        switch (LoadKey(path, holder.key)) {
            case KeyFile::Exposed:
                return "the key file " + path +
                       " could be read by others, so the passwords it sealed may be known: change them, remove the "
                       "file and store them again";
            case KeyFile::Unusable:
                return "the key file " + path + " is not a file of ours alone (a link, another user's, or unreadable)";
            default: return {};
        }
    } catch (...) {
        return {};
    }
}

std::optional<std::string> Unseal(std::string_view stored, const std::string& keyFolder) {
    try {
        if (!stored.empty()) KeepOutOfCoreDumps();
        if (!IsSealed(stored)) return std::string(stored);
        if (keyFolder.empty() || !SodiumReady()) return std::nullopt;
        std::vector<unsigned char> box;
        if (!FromBase64(stored.substr(kMarker.size()), box) ||
            box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
            return std::nullopt;
        KeyHolder holder;
        if (LoadKey(KeyPath(keyFolder), holder.key) != KeyFile::Loaded) return std::nullopt;

        const unsigned char* nonce = box.data();
        const std::size_t sealedSize = box.size() - crypto_secretbox_NONCEBYTES;
        std::string clearText(sealedSize - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clearText.data()),
                                       nonce + crypto_secretbox_NONCEBYTES, sealedSize, nonce, holder.key.data()) != 0)
            return std::nullopt;
        return clearText;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform::protect
