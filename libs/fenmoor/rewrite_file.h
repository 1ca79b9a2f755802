#pragma once
// The new content of a file goes to an exclusive temporary file beside it (the file layer's
// AtomicReplacement) and is renamed over the file only once it is complete, so the original stays
// whole until one rename replaces it. A symbolic link is followed: the file it names is rewritten,
// the link stays. A run ended by a signal removes the temporary file on its way out.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fileio/fileio.h"

namespace fenmoor {

class RewriteFile {
public:
    // The rewrite of path, whose file is original as it was read.
    RewriteFile(const std::string& path, const struct stat& original);
    ~RewriteFile() = default;  // the temporary file goes unless it was put in place
    RewriteFile(const RewriteFile&) = delete;
    RewriteFile& operator=(const RewriteFile&) = delete;

    // Buffered; a failure is remembered and reported by Commit.
    void Write(const char* bytes, std::size_t n);
    void WriteNuls(uint64_t n);

    // Gives the new file the original's permissions (and owner where allowed), flushes it to disk and
    // renames it over the file. 0, or FILE_RENAME_ERROR with the original untouched and errno saying
    // why.
    int32_t Commit();

private:
    bool Flush();

    platform::fileio::AtomicReplacement replacement_;
    int error_ = 0;
    std::vector<char> buffer_;
};

}  // namespace fenmoor
