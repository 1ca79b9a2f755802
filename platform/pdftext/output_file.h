// A file written under a temporary name beside its target and moved into
// place only when complete, so a failed conversion leaves no partial output.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/fileio/fileio.h"

namespace platform::pdftext {

class OutputFile {
public:
    // Creates the temporary file exclusively in the target's folder; nullptr
    // when that is impossible (missing folder, no permission) or the target is
    // a folder, a FIFO or a device, with the errno value in `error`.
    static std::unique_ptr<OutputFile> create(const std::filesystem::path& target, int& error);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile() = default;

    // 0, or the errno value of the first write that failed; later writes do nothing.
    int write(std::string_view data);
    // Closes and renames onto the target (a link there is replaced, never
    // written through): 0, or an errno value, and then the temporary file is
    // gone and the target untouched.
    int commit();

private:
    OutputFile() = default;
    platform::fileio::AtomicReplacement file_;
};

}  // namespace platform::pdftext
