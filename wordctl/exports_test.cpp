// The library's dynamic symbol table must hold exactly the control's class and the dispatch entry:
// hosts bind those, and anything else visible could capture a same-named symbol of theirs (the
// office layer, the foundation and UNO's helpers are linked in).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "testsupport/test_support.h"

namespace {

TEST(Quillfast2Exports, DynamicSymbolTableHoldsOnlyTheClassAndTheDispatchEntry) {
    const std::string library = QUILLFAST2_LIBRARY_FILE;
    EXPECT_TRUE(library.ends_with("/libquillfast2.so.1")) << library;
    const auto nm = testsupport::RunTool("nm -DC --defined-only '" + library + "'");
    ASSERT_EQ(nm.exitCode, 0);
    std::set<std::string> names;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <demangled name>"
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        if (second != std::string::npos) names.insert(line.substr(second + 1));
    }
    std::set<std::string> outside;
    for (const auto& name : names) {
        const bool member = name.starts_with("wordctl::Quillfast2Ctrl::");
        const bool classData = name == "typeinfo for wordctl::Quillfast2Ctrl" ||
                               name == "typeinfo name for wordctl::Quillfast2Ctrl" ||
                               name == "vtable for wordctl::Quillfast2Ctrl";
        if (!member && !classData && name != "Quillfast2CreateDispatch") outside.insert(name);
    }
    EXPECT_TRUE(outside.empty()) << "exported beyond the class: " << *outside.begin();
    for (const char* expected :
         {"Quillfast2CreateDispatch", "vtable for wordctl::Quillfast2Ctrl", "wordctl::Quillfast2Ctrl::Quillfast2Ctrl()",
          "wordctl::Quillfast2Ctrl::OpenWordSaveAs(std::__cxx11::basic_string<char, std::char_traits<char>, "
          "std::allocator<char> > const&, std::__cxx11::basic_string<char, std::char_traits<char>, "
          "std::allocator<char> > "
          "const&, int)",
          "wordctl::Quillfast2Ctrl::TestSaveAsPDF()", "wordctl::Quillfast2Ctrl::WordVersion()",
          "wordctl::Quillfast2Ctrl::Invoke(int, platform::dispatch::InvokeKind, "
          "std::vector<std::variant<std::monostate, "
          "bool, int, double, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >, "
          "std::allocator<std::variant<std::monostate, bool, int, double, std::__cxx11::basic_string<char, "
          "std::char_traits<char>, std::allocator<char> > > > >&)"}) {
        EXPECT_TRUE(names.count(expected)) << "missing export: " << expected;
    }
}

}  // namespace
