#pragma once
// Another local user ("nobody") who swaps a folder under a document we are about to convert: their
// own folder in a shared one holds their document, and beside it lies their link to a private
// folder of ours that holds a document of the same name. Swap exchanges the two names in one step
// (renameat2 with RENAME_EXCHANGE), so the folder's name then leads into our private folder. Needs
// root, to play nobody.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/test_support.h"

namespace testsupport {

class FolderSwappedForALink {
public:
    // Below root (a folder of the test, open to nobody): shared/ (everyone may add, as /tmp),
    // shared/theirs/<name> holding theirBytes and shared/link (to private/), both nobody's, and
    // private/<name> (ours, 0700) holding ourBytes. False when nobody could not make theirs.
    bool Make(const std::string& root, const std::string& name, const std::string& theirBytes,
              const std::string& ourBytes) {
        shared_ = root + "/shared";
        name_ = name;
        const std::string ours = root + "/private";
        std::filesystem::create_directories(shared_);
        std::filesystem::permissions(shared_, std::filesystem::perms(01777));
        WriteFile(ours + "/" + name, ourBytes);
        std::filesystem::permissions(ours, std::filesystem::perms(0700));
        return RunAsNobody([&] {
                   const std::string theirs = shared_ + "/theirs";
                   if (::mkdir(theirs.c_str(), 0755) != 0) return 1;
                   const int fd = ::open((theirs + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                   if (fd < 0) return 2;
                   const bool written =
                       ::write(fd, theirBytes.data(), theirBytes.size()) == static_cast<ssize_t>(theirBytes.size());
                   ::close(fd);
                   return written && ::symlink(ours.c_str(), (shared_ + "/link").c_str()) == 0 ? 0 : 3;
               }) == 0;
    }

    // The document as the listing finds it, before any swap: their document.
    std::string Document() const { return shared_ + "/theirs/" + name_; }

    // Exchanges "theirs" and "link", as nobody: true when done.
    bool Swap() const {
        return RunAsNobody([this] {
                   return ::renameat2(AT_FDCWD, (shared_ + "/theirs").c_str(), AT_FDCWD, (shared_ + "/link").c_str(),
                                      RENAME_EXCHANGE) == 0
                              ? 0
                              : 1;
               }) == 0;
    }

private:
    std::string shared_;
    std::string name_;
};

}  // namespace testsupport
