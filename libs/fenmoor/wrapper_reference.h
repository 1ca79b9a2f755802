#pragma once
// The plain POSIX-style wrapper of PCRE2 (interpreted, no machine code), run the way a run with the
// default switches searches a text, for tests to compare the library's answers with. Kept apart from
// the tests because the wrapper's regex types clash with the C library's <regex.h>, which GoogleTest
// includes.
#include <string>
#include <vector>

namespace fenmoor_test {

struct WrapperRun {
    int result = 0;  // as a run reports it: 0 once the text is searched to its end, else the error number
    std::vector<std::string> matches;  // each cut to 500 bytes, as records cut them
};

// Searches on from the end of each match (^ no longer matches after the text start) and stops at an
// empty match at the search position or at the first error.
WrapperRun RunWrapper(const std::string& expression, const std::string& text);

}  // namespace fenmoor_test
