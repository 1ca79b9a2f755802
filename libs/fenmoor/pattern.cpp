#include "pattern.h"

#include <pcre2posix.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace fenmoor {

static_assert(kFlagIgnoreCase == REG_ICASE && kFlagMultiLine == REG_NEWLINE);
static_assert(kFlagNotAtLineStart == REG_NOTBOL && kFlagNotAtLineEnd == REG_NOTEOL);
static_assert(kNoMatch == REG_NOMATCH && kOutOfMemory == REG_ESPACE && kInternalError == REG_ASSERT);

struct Pattern::Impl {
  regex_t regex{};
  bool compiled = false;
};

Pattern::Pattern() : impl_(std::make_unique<Impl>()) {}

Pattern::~Pattern() { Release(); }

void Pattern::Release() {
  if (impl_->compiled) {
    regfree(&impl_->regex);
    impl_->compiled = false;
  }
}

int Pattern::Compile(const std::string& expression, int flags) {
  Release();
  // The wrapper keeps PCRE2's default match, depth and heap limits: an expression that backtracks
  // without end fails with REG_ESPACE instead of holding the run forever.
  const int result = regcomp(&impl_->regex, expression.c_str(), flags);
  impl_->compiled = result == 0;
  // The wrapper's regexec runs pcre2_match, which takes the machine-code path whenever the compiled
  // pattern has one: same matches and limits, several times faster on long files. Where the JIT is
  // unavailable the interpreter simply stays in use.
  if (impl_->compiled) {
    pcre2_jit_compile(static_cast<pcre2_code*>(impl_->regex.re_pcre2_code), PCRE2_JIT_COMPLETE);
  }
  return result;
}

int Pattern::Execute(const char* text, int from, int to, int flags, MatchPairs& matches) const {
  if (!impl_->compiled) return REG_INVARG;
  regmatch_t pairs[10];
  // REG_STARTEND hands the wrapper the end of the text, so it never measures the rest of a long text
  // again for each match.
  pairs[0].rm_so = from;
  pairs[0].rm_eo = to;
  const int result = regexec(&impl_->regex, text, 10, pairs, (flags & (REG_NOTBOL | REG_NOTEOL)) | REG_STARTEND);
  if (result == 0) {
    for (int i = 0; i < 10; ++i) {
      matches.start[i] = pairs[i].rm_so;
      matches.end[i] = pairs[i].rm_eo;
    }
  }
  return result;
}

}  // namespace fenmoor
