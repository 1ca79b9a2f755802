#include "platform/pdftext/output_file.h"

#include <cerrno>

namespace platform::pdftext {

std::unique_ptr<OutputFile> OutputFile::create(const std::filesystem::path& target, int& error) {
    // A name ending in "/" can only be a folder's.
    error = EISDIR;
    if (target.filename().empty()) return nullptr;
    // An output name that is a link is replaced, never written through: a planted link must not
    // turn a conversion into a write to some other file. Not flushed to disk: the output can be
    // made again from its PDF, and a flush per file would hold up a batch.
    platform::fileio::ReplaceOptions options;
    options.atLink = platform::fileio::AtLink::Replace;
    std::unique_ptr<OutputFile> file(new OutputFile());
    error = file->file_.Open(target.string(), options);
    if (error != 0) return nullptr;
    return file;
}

int OutputFile::write(std::string_view data) { return file_.Write(data); }

int OutputFile::commit() { return file_.Commit(); }

}  // namespace platform::pdftext
