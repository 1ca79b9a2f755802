#pragma once
// UNO access to the warm office, for the office layers only (the word-processing control and the
// Word control). Their public headers never include this.
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <functional>
#include <string>

#include "platform/fileio/fileio.h"
#include "platform/office/office.h"

namespace platform::office {

namespace css = ::com::sun::star;

// Something that keeps UNO references into the office (a loaded document, a cursor). The office
// tells it to drop them before the process ends or after it has died: a reference still held when
// the office terminates can crash it on its way out.
class OfficeReferenceHolder {
public:
    virtual void DropOfficeReferences() = 0;
    // True while it keeps a document open in the office.
    virtual bool HoldsDocument() const = 0;

protected:
    ~OfficeReferenceHolder() = default;
};

void RegisterHolder(Office& office, OfficeReferenceHolder* holder);
void UnregisterHolder(Office& office, OfficeReferenceHolder* holder);

using OfficeCallBody = std::function<void(const css::uno::Reference<css::frame::XDesktop2>& desktop,
                                          const css::uno::Reference<css::uno::XComponentContext>& context)>;

// Runs body against the office (started first when none runs) within the call time-out. Returns 0
// when body returned; otherwise a number of OfficeErrorNumber with its text in errorText:
// kOfficeTimedOut or kOfficeEnded after a hang or a death of the process, which is then killed and
// every holder told to drop its references, or kOfficeFailed with LibreOffice's own message when
// body let a UNO exception out while the office kept running. Nothing escapes.
int Call(Office& office, const OfficeCallBody& body, std::string& errorText);

// Closes document without saving and drops the reference; a failure is ignored, as the office
// may be gone with it. Nothing when no document is held.
void CloseDocument(Office& office, css::uno::Reference<css::lang::XComponent>& document);

// Makes the office ready for loader to load document (opened and checked by OpenTracedFile). True
// when the office may read it where it lies, at path (the folder the walk from "/" reached and the
// name): nobody else could change what that name leads to before the office opens it (the folder is
// not shared and the name still leads to the file open), and the office may see the folder (read
// only) with every file beside it: an office running for another folder is ended, and the next
// call starts one for this folder. False (path empty) when the office is to read a copy made from
// the open file (CopyForOffice), without the files beside it: where the folder is one others may
// write, a home folder or `/`; where the path is not UTF-8, which the office's addresses cannot
// name; or where documents other holders keep open hold the office on another folder. The office
// never reads a path looked up anew. An office that took fonts from a document it loaded is not
// given another (unless other holders keep documents open there): the next call starts a fresh one.
bool AdmitDocument(Office& office, const OfficeReferenceHolder& loader, const fileio::TracedFile& document,
                   std::string& path);

// Copies the whole regular file open at fd, from its start, into a private folder made in the
// office's exchange folder, under name, or "document" and its extension where name is not UTF-8:
// 0 and the copy's path, or an errno value (ENOENT when no profile, and so no exchange folder, is
// free; ENOSPC, EFBIG and others of the copy's writing).
int CopyForOffice(Office& office, int fd, const std::string& name, fileio::StagingFolder& copy, std::string& path);

// A file the office writes for us: made in the office's exchange folder, the one place it may
// write, and put where it belongs once written.
class OfficeOutput {
public:
    // extension: of the file's name ("pdf"); the folder is made at once.
    OfficeOutput(Office& office, const std::string& extension);
    // Where the office writes; empty when the folder could not be made.
    const std::string& Path() const { return path_; }
    // Moves the written file to target (replaced), between our folder and the target's folder held
    // as the walk to it checked it: 0 or an errno value.
    int MoveTo(const std::string& target);

private:
    std::string name_;
    fileio::StagingFolder folder_;
    std::string path_;
};

// A URL LibreOffice understands for a local path ("file:///...", percent-encoded).
::rtl::OUString FileUrl(const std::string& path);
::rtl::OUString ToOUString(const std::string& utf8);
std::string ToUtf8(const ::rtl::OUString& text);

}  // namespace platform::office
