#pragma once
// The rewrite every line-by-line file operation shares: read the source in text mode, let the
// operation write the new content to an exclusive temporary file beside the target, and rename
// that over the target only when everything worked.
#include "libs/tabulane/text_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace tabulane {

struct RewriteRules {
    // The CSV operations refuse an empty target before they look at the source.
    bool emptyTargetFirst = true;
    // Result when the final rename gives up.
    int renameFailure = kInputFailed;
    // The target ends its lines as the source does (see writesCrLf), instead of always with CR LF.
    bool keepSourceLineEnds = false;
    // Every byte of the source is read, a 0x1A too (see TextReader).
    bool everyByte = false;
};

// Puts back, when it goes, the errno value of a failure: callers read errno to tell why, and the
// clean-up of what was abandoned (and the checks on the way) may leave another value there.
class FailureErrno {
public:
    ~FailureErrno() {
        if (value_ != 0) errno = value_;
    }
    int keep(int code, int value = errno) {
        value_ = value;
        return code;
    }

private:
    int value_ = 0;
};

// body(TextReader&, TextWriter&) returns 0, or a result code that abandons the rewrite with the
// target untouched. On a failure to write, errno holds the system's reason when the call returns.
template <class Body>
int rewriteFile(const char* sourceFile, const char* targetFile, RewriteRules rules, Body&& body) {
    FailureErrno failure;  // first made, last gone
    const std::string source(text(sourceFile));
    const std::string target(text(targetFile));
    if (rules.emptyTargetFirst && target.empty()) return kOutputFailed;
    UniqueFd in;
    if (source.empty() || openSource(source, in) != SourceState::Open) return kInputFailed;
    platform::fileio::ReplaceOptions options = TargetReplaceOptions();
    // Edited in place, the document stays the document it was, with its own permission bits (never
    // a set-ID bit) and, where we may, its owner; any other target gets a new file's.
    struct stat sourceInfo {};
    struct stat targetInfo {};
    if (::fstat(in.Get(), &sourceInfo) == 0 && ::stat(target.c_str(), &targetInfo) == 0 &&
        sourceInfo.st_dev == targetInfo.st_dev && sourceInfo.st_ino == targetInfo.st_ino) {
        options.mode = sourceInfo.st_mode & 0777;
        options.keepOwner = true;
    }
    platform::fileio::AtomicReplacement replacement;
    // A folder at the target is where the rename gives up: the operation answers as it does then.
    if (const int error = replacement.Open(target, options))
        return failure.keep(error == EISDIR ? rules.renameFailure : kOutputFailed, error);
    TextReader reader(in.Get(), rules.everyByte);
    TextWriter writer(replacement.Fd(), !rules.keepSourceLineEnds || writesCrLf(LineEnds::None, lineEndsOf(in.Get())));
    if (int code = body(reader, writer); code != kOk) return code;
    if (reader.failed()) return kInputFailed;
    if (!writer.finish()) return failure.keep(kOutputFailed);
    in.Reset();
    const int error = replacement.Commit();
    return error == 0 ? kOk : failure.keep(rules.renameFailure, error);
}

// The usual body: step(std::string& piece, TextWriter&) for every piece of at most 31998
// characters.
template <class Step>
int rewriteLines(const char* sourceFile, const char* targetFile, RewriteRules rules, Step&& step) {
    return rewriteFile(sourceFile, targetFile, rules, [&](TextReader& reader, TextWriter& writer) {
        std::string piece;
        while (reader.readPiece(piece, kRewritePieceChars)) step(piece, writer);
        return kOk;
    });
}

}  // namespace tabulane
