#pragma once
// Another local user who may rename what an output folder holds (it is open to everyone here, as
// a folder of theirs in a shared drop is to them): the moment one of our staging folders appears
// in it, they rename it aside and put a link of the same name to a private folder of ours, where a
// file of ours (the sentinel) has the name our writer is about to use. The test itself plays them
// from the staging folder's hook. Whatever is written by a path looked up again lands on the
// sentinel; through the folder held it lands in the folder made.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace testsupport {

class StagingFolderSwapped {
public:
    static constexpr const char* kSentinelBytes = "a private file of ours";

    // Below root: out/ (everyone may rename in it) and private/ (ours, 0700) holding sentinel, the
    // name the writer gives its file in the staging folder, mode 0600.
    StagingFolderSwapped(const std::string& root, const std::string& sentinel)
        : out_(root + "/out"), private_(root + "/private"), sentinel_(private_ + "/" + sentinel) {
        std::filesystem::create_directories(out_);
        std::filesystem::permissions(out_, std::filesystem::perms(0777));
        WriteFile(sentinel_, kSentinelBytes);
        ::chmod(sentinel_.c_str(), 0600);
        ::chmod(private_.c_str(), 0700);
        platform::fileio::SetStagingFolderMadeHook([this](const std::string& parent, const std::string& name) {
            if (parent != out_ || swaps_ > 0) return;
            const std::string made = out_ + "/" + name;
            if (::rename(made.c_str(), (out_ + "/aside").c_str()) == 0 &&
                ::symlink(private_.c_str(), made.c_str()) == 0)
                ++swaps_;
        });
    }
    ~StagingFolderSwapped() { platform::fileio::SetStagingFolderMadeHook({}); }
    StagingFolderSwapped(const StagingFolderSwapped&) = delete;
    StagingFolderSwapped& operator=(const StagingFolderSwapped&) = delete;

    const std::string& Out() const { return out_; }
    int Swaps() const { return swaps_; }
    // The sentinel keeps its bytes and its mode, and nothing else came into the private folder.
    bool SentinelKept() const {
        struct stat st {};
        return ::lstat(sentinel_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 &&
               ReadFile(sentinel_) == kSentinelBytes && FolderNames(private_).size() == 1;
    }

private:
    std::string out_;
    std::string private_;
    std::string sentinel_;
    std::atomic<int> swaps_{0};
};

}  // namespace testsupport
