#include "platform/office/html_confine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testsupport/test_support.h"

namespace po = platform::office;

namespace {

// A page's folder with an image beside it, a secret image outside, and a link inside that leads out.
class ConfineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "page/img");
        std::filesystem::create_directories(root / "outside");
        testsupport::WriteFile(root / "page/img/in side.png", "png");
        testsupport::WriteFile(root / "outside/secret.png", "secret");
        std::filesystem::create_symlink(root / "outside/secret.png", root / "page/link.png");
        folder = std::filesystem::canonical(root / "page").string();
        inside = "file://" + folder + "/img/in%20side.png";
    }
    std::string Confine(const std::string& html) { return po::ConfineHtmlReferences(html, root / "page"); }

    testsupport::TempFolder root;
    std::string folder;
    std::string inside;
};

TEST_F(ConfineTest, ReferencesReachOnlyRegularFilesInsideThePagesFolder) {
    struct Case {
        std::string html;
        std::string expected;
    };
    const std::string secret = root / "outside/secret.png";
    const Case cases[] = {
        // Inside: the checked file's own URL, however the page spelt it.
        {"<img src=\"img/in side.png\">", "<img src=\"" + inside + "\">"},
        {"<IMG SRC='./img/../img/in%20side.png?x=1#f'>", "<IMG src=\"" + inside + "\">"},
        {"<img src=img\\in&#32;side.png>", "<img src=\"" + inside + "\">"},
        {"<body background=\"file://localhost" + folder + "/img/in side.png\">",
         "<body background=\"" + inside + "\">"},
        // The network and other hosts.
        {"<img src=\"http://127.0.0.1:9/x.png\">", "<img src=\"\">"},
        {"<img src=\" HTTPS://example.com/x.png\">", "<img src=\"\">"},
        {"<img src=\"//example.com/x.png\">", "<img src=\"\">"},
        {"<img src=\"\\\\host\\share\\x.png\">", "<img src=\"\">"},
        {"<img src=\"file://host/x.png\">", "<img src=\"\">"},
        {"<script src=\"ftp://example.com/x.js\"></script>", "<script src=\"\"></script>"},
        // Local files outside the folder, by any spelling.
        {"<img src=\"file://" + secret + "\">", "<img src=\"\">"},
        {"<img src=\"" + secret + "\">", "<img src=\"\">"},
        {"<img src=\"../outside/secret.png\">", "<img src=\"\">"},
        {"<img src=\"..%2Foutside%2Fsecret.png\">", "<img src=\"\">"},
        {"<img src=\"&#x2e;&#x2e;/outside/secret.png\">", "<img src=\"\">"},
        {"<img src=\"link.png\">", "<img src=\"\">"},
        {"<td background=\"../outside/secret.png\">", "<td background=\"\">"},
        // Not files: a folder, a missing file.
        {"<img src=\"img\">", "<img src=\"\">"},
        {"<img src=\"missing.png\">", "<img src=\"\">"},
        // Documents of their own, and a base that would move every relative reference.
        {"<iframe src=\"img/in side.png\"></iframe>", "<iframe src=\"\"></iframe>"},
        {"<object data=\"x.html\"></object>", "<object data=\"\"></object>"},
        {"<base href=\"http://example.com/\">", "<base href=\"\">"},
        // Styles: url() and @import, in an attribute and in an element.
        {"<p style=\"background: url('../outside/secret.png') red\">", "<p style=\"background: none red\">"},
        {"<p style=\"background:url(img/in%20side.png)\">", "<p style=\"background:url(&quot;" + inside + "&quot;)\">"},
        {"<style>@import \"http://127.0.0.1:9/a.css\"; b{background:url(http://127.0.0.1:9/b.png)}</style>",
         "<style>@x-blocked-import \"\"; b{background:none}</style>"},
        // Links are not fetched: one to a local file, inside the folder or not, there or not, leads
        // there from wherever the page is read, with its query and fragment.
        {"<a href=\"img/in side.png#top\">x</a>", "<a href=\"" + inside + "#top\">x</a>"},
        {"<a href=\"../outside/next.html?x=1#part\">x</a>", "<a href=\"file://" +
                                                                std::filesystem::path(folder).parent_path().string() +
                                                                "/outside/next.html?x=1#part\">x</a>"},
        {"<area href=\"missing.html\">", "<area href=\"file://" + folder + "/missing.html\">"},
        // Kept: links elsewhere, fragments and embedded data stay in the page, script text too.
        {"<a href=\"http://example.com/\">x</a>", "<a href=\"http://example.com/\">x</a>"},
        {"<a href=\"#top\">x</a><a href=\"mailto:ann@example.com\">y</a>",
         "<a href=\"#top\">x</a><a href=\"mailto:ann@example.com\">y</a>"},
        {"<img src=\"#top\"><img src=\"data:image/png;base64,AAAA\">",
         "<img src=\"#top\"><img src=\"data:image/png;base64,AAAA\">"},
        {"<!-- <img src=\"http://x/\"> --><script>var s = '<img src=http://x/>';</script>",
         "<!-- <img src=\"http://x/\"> --><script>var s = '<img src=http://x/>';</script>"},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"},
        {"<p class=x title='a \"b\"'>t</p>", "<p class=\"x\" title=\"a &quot;b&quot;\">t</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Confine(c.html), c.expected) << c.html;
}

TEST_F(ConfineTest, StyleSheetBesideThePageComesInConfinedAndOneOutsideDoesNot) {
    testsupport::WriteFile(root / "page/site.css",
                           "body { background: url(img/in%20side.png) } p { background: url(../outside/secret.png) }");
    testsupport::WriteFile(root / "outside/other.css", "p { color: red }");
    EXPECT_EQ(Confine("<link rel=\"stylesheet\" href=\"site.css\">"),
              "<style type=\"text/css\">body { background: url(\"" + inside + "\") } p { background: none }</style>");
    EXPECT_EQ(Confine("<link rel=stylesheet href=\"../outside/other.css\">"), "<link rel=\"stylesheet\" href=\"\">");
    EXPECT_EQ(Confine("<link rel=stylesheet href=\"http://127.0.0.1:9/a.css\">"),
              "<link rel=\"stylesheet\" href=\"\">");
}

// What the office cannot read a file's name with goes aside, by file, for the page written from it:
// a link's query (its fragment stays), a picture's query and fragment. A file named with two
// different ones, or with one and without, keeps none.
TEST_F(ConfineTest, QueriesAndFragmentsTheOfficeCannotReadGoAsideByFile) {
    testsupport::WriteFile(root / "page/img/twice.png", "png");
    po::ReferenceSuffixes suffixes{{"stale", "?x"}};
    const std::string confined = po::ConfineHtmlReferences(
        "<img src=\"img/in side.png?v=2#f\"><a href=\"next.html?x=1#part\">n</a><a href=\"next.html?x=1\">n</a>"
        "<img src=\"img/twice.png?a\"><img src=\"img/twice.png?b\"><a href=\"plain.html#s\">p</a>",
        root / "page", &suffixes);
    EXPECT_EQ(confined, "<img src=\"" + inside + "\"><a href=\"file://" + folder +
                            "/next.html#part\">n</a><a href=\"file://" + folder +
                            "/next.html\">n</a><img src=\"file://" + folder + "/img/twice.png\"><img src=\"file://" +
                            folder + "/img/twice.png\"><a href=\"file://" + folder + "/plain.html#s\">p</a>");
    const po::ReferenceSuffixes expected = {{folder + "/img/in side.png", "?v=2#f"}, {folder + "/next.html", "?x=1"}};
    EXPECT_EQ(suffixes, expected);
}

TEST_F(ConfineTest, Utf16PageComesBackAsUtf8WithItsReferencesConfined) {
    std::string utf16("\xFF\xFE", 2);
    for (const char c : std::string("<img src=\"../outside/secret.png\"><p>")) utf16 += std::string{c, '\0'};
    utf16 += std::string("\xE9\0", 2);
    for (const char c : std::string("</p>")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(Confine(utf16), "\xEF\xBB\xBF<img src=\"\"><p>\xC3\xA9</p>");
}

// A page the office wrote into its own folder, moved elsewhere: its references to local files
// (pictures and links alike) lead from the new folder to what they named, with the queries and
// fragments the office read the page without, the pictures moved with it go by their new names,
// and references to anything else stay as they were.
TEST(RelocateTest, LocalReferencesLeadFromTheNewFolder) {
    struct Case {
        std::string html;
        std::string expected;
    };
    const std::map<std::string, std::string> moved = {{"out_html_1f.png", "letter_html_1f.png"}};
    const po::ReferenceSuffixes suffixes = {{"/home/ann/docs/photo.png", "?v=2#f"},
                                            {"/home/ann/docs/next.html", "?x=1"}};
    const Case cases[] = {
        {R"h(<img src="../../../docs/in%20side.png">)h", R"h(<img src="../docs/in%20side.png">)h"},
        {R"h(<img src="file:///home/ann/docs/pic.png">)h", R"h(<img src="../docs/pic.png">)h"},
        {R"h(<IMG SRC="/home/ann/out/pic.png" width=4>)h", R"h(<IMG src="pic.png" width="4">)h"},
        {R"h(<img src="out_html_1f.png">)h", R"h(<img src="letter_html_1f.png">)h"},
        {R"h(<body background="out_html_1f.png">)h", R"h(<body background="letter_html_1f.png">)h"},
        {R"h(<p style="background: url(out_html_1f.png)">)h",
         R"h(<p style="background: url(&quot;letter_html_1f.png&quot;)">)h"},
        {R"h(<img src="https://example.org/a.png">)h", R"h(<img src="https://example.org/a.png">)h"},
        {R"h(<img src="data:image/png;base64,AAAA">)h", R"h(<img src="data:image/png;base64,AAAA">)h"},
        {R"h(<a href="../../../docs/other.html#s">x</a>)h", R"h(<a href="../docs/other.html#s">x</a>)h"},
        {R"h(<img src="../../../docs/photo.png">)h", R"h(<img src="../docs/photo.png?v=2#f">)h"},
        {R"h(<a href="file:///home/ann/docs/next.html#part">x</a>)h",
         R"h(<a href="../docs/next.html?x=1#part">x</a>)h"},
        {R"h(<area href="../../../docs/next.html?y=2">)h", R"h(<area href="../docs/next.html?y=2">)h"},
        {R"h(<a href="#top">x</a><a href="mailto:ann@example.com">y</a>)h",
         R"h(<a href="#top">x</a><a href="mailto:ann@example.com">y</a>)h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(po::RelocateHtmlReferences(c.html, "/home/ann/.cache/io/.out.x1", "/home/ann/out", moved, suffixes),
                  c.expected);
    }
}

}  // namespace
