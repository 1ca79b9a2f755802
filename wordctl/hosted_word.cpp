/*
 * Adapts the engine's Word control interface to a control reached only through its dispatch face:
 * each member passes the owned control's raw pointer to a matching free function from
 * word_queries.h, and the factory wraps a new Quillfast1 in one. Beyond that owned control the
 * adapter keeps no state of its own.
 */
#include "wordctl/hosted_word.h"

#include <utility>

#include "wordctl/quillfast2.h"
#include "wordctl/word_queries.h"

namespace wordctl {

HostedWord::HostedWord(std::unique_ptr<platform::dispatch::Dispatchable> control) : control_(std::move(control)) {}

bool HostedWord::WordIsInstalled() { return WordIsInstalledOf(control_.get()); }

double HostedWord::WordVersion() { return WordVersionOf(control_.get()); }

void HostedWord::SetOptimizeForSpeed(bool keep) { PutOptimizeForSpeed(control_.get(), keep); }

void HostedWord::SetInputPasswords(const std::string& open, const std::string& write, const std::string& templateOpen,
                                   const std::string& templateWrite) {
    PutInputPasswords(control_.get(), open, write, templateOpen, templateWrite);
}

std::int32_t HostedWord::OpenWordSaveAs(const std::string& sSourceFile, const std::string& sTargetFile,
                                        std::int32_t lTargetType) {
    // Qualified because, inside this member, an unqualified name finds the member first and hides
    // the free function.
    return wordctl::OpenWordSaveAs(control_.get(), sSourceFile, sTargetFile, lTargetType);
}

std::string HostedWord::ErrorString() const { return ErrorStringOf(control_.get()); }

std::unique_ptr<HostedWord> CreateHostedQuillfast1() { return std::make_unique<HostedWord>(CreateQuillfast1()); }

}  // namespace wordctl
