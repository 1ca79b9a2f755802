// Driver for the text-extraction benchmark (run.sh does the timing and the comparison):
//
//   pdftext_bench document <file.fodt> <paragraphs>
//       writes a deterministic flat OpenDocument text with that many paragraphs, a header, a
//       footer with the page number, a two-column section and a table, for LibreOffice to turn
//       into the PDF every tool reads.
//   pdftext_bench convert <file.pdf> <out.txt>
//       one conversion of the whole document to text with the default settings; prints the page
//       count.
//   pdftext_bench columns <folder>
//       writes pages of two-column sections of short paragraphs for LibreOffice to turn into PDF,
//       each <name>.fodt beside <name>.txt, its words in the order they are written: 16 of made-up
//       words (9 to 12 pt, ragged and justified, half under a paragraph across the page), 8 of the
//       GPL's sentences (ragged and justified, half under such a paragraph) and a form ("label:
//       value" lines, a paragraph, two columns of ragged paragraphs and a paragraph, at 10 pt).
//   pdftext_bench order <ours.txt> <reference.txt>
//       prints how many of the reference's words ours gives in the same order, and how many it has.
//   pdftext_bench layout-order <file.pdf> <pages> <folder>
//       the same against pdftotext -layout over the first pages, page by page, summed; the
//       folder holds the page texts.
//
// Exit status 0 on success, 1 on a failed run, 2 on a bad command line.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pdftext/pdftext.h"

// Declared here so that run can pass this process's own environment unchanged to the spawned
// pdftotext.
extern char** environ;

namespace {

// Deterministic word source: every Words starts from the same seed, so each run of a command
// writes identical documents. next and between advance one shared state, so the words depend on
// the exact order of the calls.
class Words {
public:
    std::string next() {
        // The index is taken modulo the array length computed with sizeof, so a word can be added
        // here with no other change.
        static const char* const kWords[] = {
            "alpha",   "bravo",  "charlie", "delta",    "echo",   "foxtrot", "golf",   "hotel", "india",  "juliet",
            "kilo",    "lima",   "mike",    "november", "oscar",  "papa",    "quebec", "romeo", "sierra", "tango",
            "uniform", "victor", "whiskey", "xray",     "yankee", "zulu",    "river",  "stone", "meadow"};
        // One linear congruential step; unsigned arithmetic wraps modulo 2^64. Only the high bits
        // after the shift are used, because the low bits of such a generator repeat with short
        // periods.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return kWords[(state_ >> 33) % (sizeof kWords / sizeof kWords[0])];
    }
    // Words are joined by single spaces and end with a period, uncapitalised: sentence(3) gives
    // three words and a final ".". columns capitalises its sentences itself.
    std::string sentence(int words) {
        std::string s;
        for (int i = 0; i < words; ++i) s += (i ? " " : "") + next();
        return s + ".";
    }
    // Inclusive range, needs hi >= lo. For example, between(6, 18) takes the high bits modulo 13
    // and adds 6, giving 6 to 18.
    int between(int lo, int hi) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int>((state_ >> 33) % static_cast<unsigned>(hi - lo + 1));
    }

private:
    std::uint64_t state_ = 11;
};

// A count of zero or less returns 2, the same status as a bad command line. A file that cannot be
// opened or closed returns 1.
int document(const char* path, long paragraphs) {
    if (paragraphs <= 0) {
        std::fprintf(stderr, "pdftext_bench: paragraphs must be a positive number\n");
        return 2;
    }
    Words w;
    std::string body;
    for (long p = 0; p < paragraphs; ++p) {
        // Extra blocks sit in front of paragraphs 10, 50, 90 and so on: a two-column section of
        // six 60-word paragraphs. In front of 30, 70 and so on goes an 8-by-3 table of three-word
        // cells. With 25 paragraphs there is one section and no table.
        if (p % 40 == 10) {
            // The paragraph index in the name keeps each section and table name unique within the
            // document.
            body += "<text:section text:style-name=\"Cols\" text:name=\"S" + std::to_string(p) + "\">";
            for (int k = 0; k < 6; ++k) body += "<text:p>" + w.sentence(60) + "</text:p>";
            body += "</text:section>";
        }
        if (p % 40 == 30) {
            body += "<table:table table:name=\"T" + std::to_string(p) +
                    "\"><table:table-column table:number-columns-repeated=\"3\"/>";
            for (int r = 0; r < 8; ++r) {
                body += "<table:table-row>";
                for (int c = 0; c < 3; ++c)
                    body += "<table:table-cell office:value-type=\"string\"><text:p>" + w.sentence(3) +
                            "</text:p></table:table-cell>";
                body += "</table:table-row>";
            }
            body += "</table:table>";
        }
        body += "<text:p>" + w.sentence(70) + "</text:p>\n";
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    // The body goes in through %s without escaping. Its words come only from the fixed list, which
    // holds no XML characters. fo:language "zxx" marks the text as having no language.
    std::fprintf(out, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/>
<style:text-properties fo:font-size="11pt" fo:language="zxx"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Cols" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.6cm"/></style:section-properties></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Benchmark report</text:p></style:header>
<style:footer><text:p>Page <text:page-number text:select-page="current"/></text:p></style:footer>
</style:master-page></office:master-styles>
<office:body><office:text>
%s</office:text></office:body></office:document>
)",
                 body.c_str());
    // Buffered write errors can surface only at close, so the fclose result decides the status.
    return std::fclose(out) == 0 ? 0 : 1;
}

// Prints the page count only after a successful conversion. The count is read before ClosePDF
// because the handle is gone afterwards.
int convert(const char* pdf, const char* out) {
    SetErrQuiet(1);
    int32_t handle = 0;
    const int32_t status = OpenPDF(pdf, -1, "", "", &handle);
    if (status != 0) {
        std::fprintf(stderr, "pdftext_bench: %s: open status %d\n", pdf, status);
        ClosePDF(&handle);
        return 1;
    }
    const int32_t pages = GetNumPages(&handle);
    // The 0, 0 page range here converts the whole document; layoutOrder passes p, p for one page.
    // Nonzero means success here, unlike OpenPDF, where 0 is success.
    const int32_t ok = ConvertPDFToTextFile(0, 0, &handle, out);
    ClosePDF(&handle);
    if (!ok) {
        std::fprintf(stderr, "pdftext_bench: %s: conversion failed\n", pdf);
        return 1;
    }
    std::printf("%d\n", pages);
    return 0;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so zero
// words.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on any whitespace; punctuation stays attached, so "owed." and "owed" count as different
// words.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Length of the longest common subsequence: the words both give in the same order.
std::size_t commonInOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Keeps only two rows of the longest-common-subsequence table: time grows with a.size() times
    // b.size(), memory with b.size(). For a = "x y z" and b = "y x z" the result is 2.
    std::vector<std::size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (const auto& x : a) {
        // cur[0] stays 0 throughout. Each cell extends the diagonal on a match, otherwise takes
        // the larger of the cell above and the cell to the left.
        for (std::size_t j = 0; j < b.size(); ++j) cur[j + 1] = x == b[j] ? prev[j] + 1 : std::max(prev[j + 1], cur[j]);
        std::swap(prev, cur);
    }
    // After the final swap prev holds the last row. An empty a leaves it all zeros, giving 0.
    return prev[b.size()];
}

// Only element content is written, so quotes need no escaping.
std::string escaped(const std::string& text) {
    std::string e;
    for (char c : text) e += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return e;
}

// One page in the making: its OpenDocument body and its words in the order they are written.
struct Page {
    // xml and text grow together: each paragraph adds one element and one line, so the .txt lists
    // the words in the order they appear in the body.
    std::string xml, text;
    void paragraph(const std::string& style, const std::string& words) {
        xml += "<text:p text:style-name=\"" + style + "\">" + escaped(words) + "</text:p>\n";
        text += words + "\n";
    }
    void columns(const std::string& style, const std::vector<std::string>& paragraphs) {
        // Every section is named S1; each page built here calls columns once, so the name stays
        // unique within its file.
        xml += "<text:section text:style-name=\"Cols\" text:name=\"S1\">";
        for (const std::string& p : paragraphs) paragraph(style, p);
        xml += "</text:section>";
    }
};

// Writes <name>.fodt and <name>.txt side by side. size becomes the default font size, and the
// returned value comes from closing the .fodt.
bool writePage(const std::string& folder, const std::string& name, const Page& page, const char* size) {
    std::FILE* out = std::fopen((folder + "/" + name + ".fodt").c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/>
<style:text-properties fo:font-size="%s" fo:language="zxx"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Cols" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.6cm"/></style:section-properties></style:style>
<style:style style:name="Ragged" style:family="paragraph"/>
<style:style style:name="Justified" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
%s</office:text></office:body></office:document>
)",
                 size, page.xml.c_str());
    const bool written = std::fclose(out) == 0;
    std::ofstream(folder + "/" + name + ".txt", std::ios::binary) << page.text;
    return written;
}

// The GPL's sentences of 8 to 40 words that start with a capital, in its order.
std::vector<std::string> licenceSentences() {
    // Reading starts at "TERMS AND CONDITIONS" to skip the preamble. Without that heading the
    // stream is empty, no sentences come back, and columns reports too few.
    std::string text = readText("/usr/share/common-licenses/GPL-3");
    const std::size_t terms = text.find("TERMS AND CONDITIONS");
    std::istringstream in(terms == std::string::npos ? std::string() : text.substr(terms));
    std::vector<std::string> sentences;
    std::string sentence;
    std::size_t words = 0;
    for (std::string word; in >> word;) {
        sentence += (sentence.empty() ? "" : " ") + word;
        ++words;
        // A sentence ends at any word ending in '.' or ';', so clauses cut by semicolons count as
        // sentences. Words from >> are never empty, so back() has a character.
        if (word.back() != '.' && word.back() != ';') continue;
        // Sentences outside 8 to 40 words, or not starting with a capital, are dropped, but the
        // counters still reset for the next one.
        if (words >= 8 && words <= 40 && std::isupper(static_cast<unsigned char>(sentence[0])))
            sentences.push_back(sentence);
        sentence.clear();
        words = 0;
    }
    return sentences;
}

// Writes 16 generated pages, 8 prose pages and one form. Returns 1 at the first failed write,
// leaving the pages already written.
int columns(const std::string& folder) {
    Words w;
    const char* const sizes[] = {"10pt", "11pt", "12pt", "9pt"};
    auto capital = [](std::string s) {
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    };
    for (int k = 0; k < 16; ++k) {
        // The style changes every two pages: k 0 and 1 ragged, 2 and 3 justified, 4 and 5 ragged,
        // and so on. Sizes cycle 10, 11, 12, 9 pt by k % 4. From k 8 on, a full-width paragraph
        // precedes the columns.
        const std::string style = (k / 2) % 2 ? "Justified" : "Ragged";
        Page page;
        page.paragraph("Ragged", "Generated page " + std::to_string(k));
        if (k >= 8) page.paragraph(style, capital(w.sentence(w.between(30, 45))));
        // Between 12 and 22 paragraphs, each one sentence of 6 to 18 words, and on a coin flip a
        // second.
        std::vector<std::string> paragraphs(static_cast<std::size_t>(w.between(12, 22)));
        for (std::string& p : paragraphs) {
            p = capital(w.sentence(w.between(6, 18)));
            if (w.between(0, 1)) p += " " + capital(w.sentence(w.between(6, 18)));
        }
        page.columns(style, paragraphs);
        if (!writePage(folder, "generated-" + std::to_string(k), page, sizes[k % 4])) return 1;
    }
    const std::vector<std::string> licence = licenceSentences();
    // Fewer than 60 sentences is treated as an unusable licence file. Beyond that, next wraps
    // around modulo the count.
    if (licence.size() < 60) {
        std::fprintf(stderr, "pdftext_bench: /usr/share/common-licenses/GPL-3 gives too few sentences\n");
        return 1;
    }
    std::size_t next = 0;
    // The counter next is shared by the prose pages and the form, so each page continues the
    // licence where the previous one stopped.
    auto sentences = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + licence[next++ % licence.size()];
        return text;
    };
    auto shortParagraphs = [&](int count) {
        std::vector<std::string> paragraphs(static_cast<std::size_t>(count));
        for (std::string& p : paragraphs) {
            p = sentences(1);
            // A sentence under 15 words gets a second one, so no column paragraph is very short.
            if (wordsOf(p).size() < 15) p += " " + sentences(1);
        }
        return paragraphs;
    };
    for (int k = 0; k < 8; ++k) {
        // The style alternates on every page. Pages 4 to 7 get a full-width paragraph of three
        // sentences, and columns hold 12 + k % 3 paragraphs: 12, 13, 14, 12 and so on.
        const std::string style = k % 2 ? "Justified" : "Ragged";
        Page page;
        page.paragraph("Ragged", "Terms of the licence, part " + std::to_string(k));
        if (k >= 4) page.paragraph(style, sentences(3));
        page.columns(style, shortParagraphs(12 + k % 3));
        if (!writePage(folder, "prose-" + std::to_string(k), page, "11pt")) return 1;
    }
    Page form;
    for (const char* line :
         {"Name: Jane Doe", "Date: 12 March 2024", "Reference: AB-1234", "Department: Accounts", "Phone: 555 0100"})
        form.paragraph("Ragged", line);
    form.paragraph("Ragged", sentences(4));
    form.columns("Ragged", shortParagraphs(11));
    form.paragraph("Ragged", sentences(2));
    return writePage(folder, "form", form, "10pt") ? 0 : 1;
}

// Prints "<common> <total>", with total the reference's word count, for example "41 50".
int order(const char* ours, const char* reference) {
    const auto theirs = wordsOf(readText(reference));
    std::printf("%zu %zu\n", commonInOrder(wordsOf(readText(ours)), theirs), theirs.size());
    return 0;
}

// args is taken by value so that data() yields the writable char pointers argv needs. Success
// means the spawn started and the child exited normally with status 0; a signal counts as failure.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Prints "0 0" even when the PDF won't open, so the caller still reads two numbers. Pages are
// capped at the document's count, and ours.txt and layout.txt are overwritten for each page.
int layoutOrder(const char* pdf, long pages, const std::string& folder) {
    SetErrQuiet(1);
    int32_t handle = 0;
    if (OpenPDF(pdf, -1, "", "", &handle) != 0) {
        ClosePDF(&handle);
        std::printf("0 0\n");
        return 1;
    }
    const long last = std::min<long>(pages, GetNumPages(&handle));
    std::size_t same = 0, total = 0;
    const std::string ours = folder + "/ours.txt", theirs = folder + "/layout.txt";
    for (long page = 1; page <= last; ++page) {
        const auto p = static_cast<int32_t>(page);
        // A page where either tool fails is skipped and adds to neither sum.
        if (!ConvertPDFToTextFile(p, p, &handle, ours.c_str())) continue;
        const std::string number = std::to_string(page);
        // -f and -l with the same number limit pdftotext to that one page; -q silences its
        // messages.
        if (!run({"pdftotext", "-q", "-layout", "-enc", "UTF-8", "-f", number, "-l", number, pdf, theirs})) continue;
        const auto reference = wordsOf(readText(theirs));
        same += commonInOrder(wordsOf(readText(ours)), reference);
        total += reference.size();
    }
    ClosePDF(&handle);
    std::printf("%zu %zu\n", same, total);
    return 0;
}

}  // namespace

// Dispatch needs both the command and its exact argument count. A non-numeric count reads as 0
// through strtol: document then reports a bad count, and layout-order prints "0 0".
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "document" && argc == 4) return document(argv[2], std::strtol(argv[3], nullptr, 10));
    if (command == "convert" && argc == 4) return convert(argv[2], argv[3]);
    if (command == "columns" && argc == 3) return columns(argv[2]);
    if (command == "order" && argc == 4) return order(argv[2], argv[3]);
    if (command == "layout-order" && argc == 5) return layoutOrder(argv[2], std::strtol(argv[3], nullptr, 10), argv[4]);
    std::fprintf(stderr,
                 "usage: pdftext_bench document <file.fodt> <paragraphs>\n"
                 "       pdftext_bench convert <file.pdf> <out.txt>\n"
                 "       pdftext_bench columns <folder>\n"
                 "       pdftext_bench order <ours.txt> <reference.txt>\n"
                 "       pdftext_bench layout-order <file.pdf> <pages> <folder>\n");
    return 2;
}
