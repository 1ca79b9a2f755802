#include "platform/imagefile/staged_file.h"

#include <cstring>
#include <filesystem>

#include "platform/imagefile/codecs.h"
#include "platform/fileio/trust.h"

namespace platform::imagefile::detail {

StagedFile::~StagedFile() { Discard(); }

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
    if (const int failure = folder_.Create(folder, ".imagefile")) {
        SystemWriteError() = failure;
        error = "Cannot create a temporary file in " + folder + ": " + platform::fileio::ErrorText(failure);
        return false;
    }
    target_ = target;
    // The encoder's file keeps the target's extension so that its messages name a sensible file.
    path_ = folder_ / ("image" + std::filesystem::path(target).extension().string());
    return true;
}

bool StagedFile::Commit(std::string& error) {
    if (path_.empty()) {
        error = "Nothing was written";
        return false;
    }
    // An image name that is a link is replaced, never written through: a planted link must not
    // turn a conversion into a write to some other file. Not flushed to disk: the image can be
    // made again from its PDF, and a flush per page would hold up a batch.
    fileio::ReplaceOptions options;
    options.atLink = fileio::AtLink::Replace;
    if (const int failure = folder_.Install(path_, target_, options)) {
        SystemWriteError() = failure;
        error = "Cannot put the image in place as " + target_ + ": " + platform::fileio::ErrorText(failure);
        Discard();
        return false;
    }
    Discard();
    return true;
}

void StagedFile::Discard() {
    path_.clear();
    // An encoder may have left a side file of its own; the whole private folder goes.
    folder_.Remove();
}

}  // namespace platform::imagefile::detail
