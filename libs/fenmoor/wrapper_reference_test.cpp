/*
 * Compiles the expression with the POSIX wrapper, then calls regexec from each match end onward,
 * keeping each match cut to 500 bytes, until no match, an empty match at the position, or an error
 * number ends the run.
 */
#include "wrapper_reference.h"

#include <pcre2posix.h>

#include <algorithm>

namespace fenmoor_test {

WrapperRun RunWrapper(const std::string& expression, const std::string& text) {
    WrapperRun run;
    regex_t regex;
    run.result = regcomp(&regex, expression.c_str(), 0);
    if (run.result != 0) return run;
    int pos = 0;
    for (;;) {
        regmatch_t pairs[10];
        pairs[0].rm_so = pos;
        pairs[0].rm_eo = static_cast<int>(text.size());
        // REG_STARTEND takes the span to search from pairs[0].
        const int found = regexec(&regex, text.c_str(), 10, pairs, REG_STARTEND | (pos > 0 ? REG_NOTBOL : 0));
        if (found == REG_NOMATCH || (found == 0 && pairs[0].rm_so == pos && pairs[0].rm_eo == pos)) break;
        if (found != 0) {
            run.result = found;
            break;
        }
        run.matches.push_back(text.substr(pairs[0].rm_so, std::min(pairs[0].rm_eo - pairs[0].rm_so, 500)));
        pos = pairs[0].rm_eo;
    }
    regfree(&regex);
    return run;
}

}  // namespace fenmoor_test
