#pragma once
// A file written under a temporary name and put in place only when complete.
//
// The temporary name lies inside a private folder (mode 0700, a StagingFolder) beside the target,
// so encoders that insist on opening a path themselves (libtiff, openjpeg, libUEMF, giflib) still
// write somewhere nobody else can reach, and Commit's rename stays on one file system. Whatever is
// not committed is removed by the destructor.
#include <string>

#include "platform/fileio/fileio.h"

namespace platform::imagefile::detail {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Prepares a temporary name for target. False (with a text) when the target's folder cannot
    // hold one, e.g. it is missing, is not a folder, or cannot be written.
    bool Create(const std::string& target, std::string& error);

    // Where the encoder writes.
    const std::string& Path() const { return path_; }

    // Renames the written file over the target. False (and the file removed) when that fails.
    bool Commit(std::string& error);

    // Removes the temporary file and its folder; the target is not touched.
    void Discard();

private:
    std::string target_;
    fileio::StagingFolder folder_;
    std::string path_;
};

}  // namespace platform::imagefile::detail
