#include "platform/pdftext/output_file.h"

namespace platform::pdftext {

std::unique_ptr<OutputFile> OutputFile::create(const std::filesystem::path& target) {
    if (target.filename().empty()) return nullptr;
    // An output name that is a link is replaced, never written through: a planted link must not
    // turn a conversion into a write to some other file. Not flushed to disk: the output can be
    // made again from its PDF, and a flush per file would hold up a batch.
    platform::fileio::ReplaceOptions options;
    options.atLink = platform::fileio::AtLink::Replace;
    std::unique_ptr<OutputFile> file(new OutputFile());
    if (file->file_.Open(target.string(), options) != 0) return nullptr;
    return file;
}

bool OutputFile::write(std::string_view data) { return file_.Write(data) == 0; }

bool OutputFile::commit() { return file_.Commit() == 0; }

}  // namespace platform::pdftext
