#include "platform/imagefile/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform::imagefile::detail {

StagedFile::~StagedFile() {
    Discard();
}

bool StagedFile::Create(const std::string& target, std::string& error) {
    Discard();
    if (target.empty()) {
        error = "No file name given";
        return false;
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = folder + "/.imagefile-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = "Cannot create a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    target_ = target;
    folder_ = buffer.data();
    // The encoder's file keeps the target's extension so that its messages name a sensible file.
    path_ = folder_ + "/image" + std::filesystem::path(target).extension().string();
    return true;
}

bool StagedFile::Commit(std::string& error) {
    if (path_.empty()) {
        error = "Nothing was written";
        return false;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        error = "Cannot put the image in place as " + target_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    path_.clear();
    Discard();
    return true;
}

void StagedFile::Discard() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    if (!folder_.empty()) {
        // An encoder may have left a side file of its own; take the whole private folder.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

}  // namespace platform::imagefile::detail
