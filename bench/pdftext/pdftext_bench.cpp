// Driver for the text-extraction benchmark (run.sh does the timing and the comparison):
//
//   pdftext_bench document <file.fodt> <paragraphs>
//       writes a deterministic flat OpenDocument text with that many paragraphs, a header, a
//       footer with the page number, a two-column section and a table, for LibreOffice to turn
//       into the PDF every tool reads.
//   pdftext_bench convert <file.pdf> <out.txt>
//       one conversion of the whole document to text with the default settings; prints the page
//       count.
//
// Exit status 0 on success, 1 on a failed run, 2 on a bad command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pdftext/pdftext.h"

namespace {

class Words {
public:
    std::string next() {
        static const char* const kWords[] = {
            "alpha",   "bravo",  "charlie", "delta",    "echo",   "foxtrot", "golf",   "hotel", "india",  "juliet",
            "kilo",    "lima",   "mike",    "november", "oscar",  "papa",    "quebec", "romeo", "sierra", "tango",
            "uniform", "victor", "whiskey", "xray",     "yankee", "zulu",    "river",  "stone", "meadow"};
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return kWords[(state_ >> 33) % (sizeof kWords / sizeof kWords[0])];
    }
    std::string sentence(int words) {
        std::string s;
        for (int i = 0; i < words; ++i) s += (i ? " " : "") + next();
        return s + ".";
    }

private:
    std::uint64_t state_ = 11;
};

int document(const char* path, long paragraphs) {
    if (paragraphs <= 0) {
        std::fprintf(stderr, "pdftext_bench: paragraphs must be a positive number\n");
        return 2;
    }
    Words w;
    std::string body;
    for (long p = 0; p < paragraphs; ++p) {
        if (p % 40 == 10) {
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
    return std::fclose(out) == 0 ? 0 : 1;
}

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
    const int32_t ok = ConvertPDFToTextFile(0, 0, &handle, out);
    ClosePDF(&handle);
    if (!ok) {
        std::fprintf(stderr, "pdftext_bench: %s: conversion failed\n", pdf);
        return 1;
    }
    std::printf("%d\n", pages);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "document" && argc == 4) return document(argv[2], std::strtol(argv[3], nullptr, 10));
    if (command == "convert" && argc == 4) return convert(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: pdftext_bench document <file.fodt> <paragraphs>\n"
                 "       pdftext_bench convert <file.pdf> <out.txt>\n");
    return 2;
}
