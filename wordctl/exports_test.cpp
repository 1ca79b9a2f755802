// The library's dynamic symbol table must hold exactly the control's class and the dispatch entry,
// all under the library's symbol version:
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
    // Every export carries the library's version, so a host built against it binds that version.
    std::set<std::string> names;
    std::set<std::string> nodes;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <demangled name>@@<version>"
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        std::string name = line.substr(second + 1);
        if (line.compare(first + 1, 1, "A") == 0) {
            nodes.insert(name);
            continue;
        }
        const auto version = name.rfind("@@");
        EXPECT_NE(version, std::string::npos) << "unversioned export: " << name;
        if (version == std::string::npos) continue;
        EXPECT_EQ(name.substr(version + 2), "QUILLFAST2_1") << name;
        names.insert(name.substr(0, version));
    }
    EXPECT_EQ(nodes, std::set<std::string>{"QUILLFAST2_1"});
    std::set<std::string> outside;
    for (const auto& name : names) {
        // The implementation behind the class is no member of its interface.
        const bool member =
            name.starts_with("wordctl::Quillfast2Ctrl::") && !name.starts_with("wordctl::Quillfast2Ctrl::Impl");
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
