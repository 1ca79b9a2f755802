#include "platform/pdftext/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace loomfold::pdftext {

std::unique_ptr<OutputFile> OutputFile::create(const std::filesystem::path& target) {
  if (target.filename().empty()) return nullptr;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    std::filesystem::path temp = target;
    temp.replace_filename("." + target.filename().string() + suffix);
    // 0666 lets the umask decide, as for any file the user creates.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::unique_ptr<OutputFile>(new OutputFile(target, std::move(temp), fd));
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

OutputFile::OutputFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

bool OutputFile::write(std::string_view data) {
  while (ok_ && !data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_;
}

bool OutputFile::commit() {
  if (!ok_ || fd_ < 0) return false;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok_ = false;
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace loomfold::pdftext
