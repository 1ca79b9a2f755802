#pragma once
// The new content of a file goes to an exclusive temporary file beside it ("_RegEx.@@@" and a unique
// suffix) and is renamed over the file only once it is complete, so the original stays whole until
// one rename replaces it. A symbolic link is followed: the file it names is rewritten, the link stays.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fenmoor {

class RewriteFile {
public:
    explicit RewriteFile(const std::string& path);
    ~RewriteFile();  // removes the temporary file unless it was put in place
    RewriteFile(const RewriteFile&) = delete;
    RewriteFile& operator=(const RewriteFile&) = delete;

    // Buffered; a failure is remembered and reported by Commit.
    void Write(const char* bytes, std::size_t n);
    void WriteNuls(uint64_t n);

    // Gives the new file the original's permissions (and owner where allowed), flushes it to disk and
    // renames it over the file. 0, or FILE_RENAME_ERROR with the original untouched.
    int32_t Commit(const struct stat& original);

private:
    bool WriteAll(const char* bytes, std::size_t n);
    bool Flush();
    void Discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::vector<char> buffer_;
};

}  // namespace fenmoor
