// The machine-code search must answer exactly as the plain POSIX-style wrapper does: the same matches
// and the same error numbers, also for the backtracking expressions that need far more than PCRE2's
// default JIT stack. Each case runs through the library and straight through the wrapper.
#include <string>
#include <vector>

#include "test_support.h"
#include "wrapper_reference.h"

namespace fenmoor_test {
namespace {

using testsupport::WriteFile;
using FenmoorWrapperAgreement = FenmoorTest;

struct AgreementCase {
    const char* what;
    const char* find;
    std::string text;
    int wrapperResult;  // what the wrapper gives, so that a case cannot quietly lose its point
};

std::vector<AgreementCase> Cases() {
    const std::string block = "int a;\n/* START\n" + std::string(1100, 'x') + "\nEND */\nint b;\n";
    std::string ab;
    for (int i = 0; i < 700; ++i) ab += "ab";
    return {
        {"lazy block comment over 1.1 KB", "/\\* START(.|\\n)*?END \\*/", block, 0},
        {"alternation group on a 1,401-character line", "(a|b)*c", ab + "ac\n", 0},
        {"any character in a group, 2,001 characters", "(.)*c", std::string(2000, 'a') + "c", 0},
        {"word character in a group, 2,001 characters", "(\\w)+c", std::string(2000, 'a') + "c", 0},
        {"class in a group, 2,001 characters", "([ab])*c", std::string(2000, 'a') + "c", 0},
        {"alternation group over 1,000,000 characters", "(a|b)*c", std::string(1000000, 'b') + "c", 0},
        {"nested alternation on 30,000 a", "(a|aa)+$", std::string(30000, 'a'), 0},
        {"nested alternation past the match limit", "(a|aa)+$", std::string(30000, 'a') + "b", 14},
        {"no match at all", "(a|b)*c", std::string(5000, 'a'), 0},
        {"several matches", "(x|y)+z", "xyz xz yyyyz z", 0},
    };
}

TEST_F(FenmoorWrapperAgreement, MatchesAndErrorNumbersAreTheWrappers) {
    const std::string file = dir / "subject.txt";
    for (const AgreementCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const WrapperRun expected = RunWrapper(c.find, c.text);
        ASSERT_EQ(expected.result, c.wrapperResult);
        WriteFile(file, c.text);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "<>"), expected.result);
        std::vector<std::string> found;
        for (const Record& r : Records(0)) found.push_back(r.text);
        EXPECT_EQ(found, expected.matches);
    }
}

// Each worker searches with a JIT stack of its own: several at once all get the full answer.
TEST_F(FenmoorWrapperAgreement, WorkersSearchingAtOnceEachGetTheWrappersAnswer) {
    RunOnSeparateThread(1);
    const std::string text = std::string(200000, 'a') + "c";
    const WrapperRun expected = RunWrapper("(a|b)*c", text);
    ASSERT_EQ(expected.result, 0);
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i) {
        const std::string file = dir / ("w" + std::to_string(i) + ".txt");
        WriteFile(file, text);
        slots.push_back(SearchAndReplaceRegEx(file.c_str(), "(a|b)*c", "<>"));
        ASSERT_GT(slots.back(), 0);
    }
    for (const int32_t slot : slots) {
        EXPECT_EQ(WaitForEnd(slot), 0);
        ASSERT_EQ(GetSearchCount(slot), 1);
        EXPECT_EQ(Records(slot)[0].text, expected.matches[0]);
    }
}

}  // namespace
}  // namespace fenmoor_test
