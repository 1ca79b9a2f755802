#pragma once
// A document that brings a font of its own under the names of fonts the next documents use, as
// another user may send it: a DOCX embedding a copy of DejaVu Sans Mono, obfuscated as word
// processors store embedded fonts, under the name of the font of LibreOffice's business-letter
// template ("Noto Sans", not installed here, so the office draws it with a substitute) and as
// "Calibri". An office that kept the font would draw those documents in it. Made at test time;
// for tests only (links zlib).
#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "testsupport/test_support.h"
#include "tests/hostile/zip_writer.h"

namespace testsupport {

inline constexpr const char* kBroughtFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// The font as a PDF names it.
inline constexpr const char* kBroughtFontName = "DejaVuSansMono";

// Writes the DOCX at path; false when the font to embed is not installed.
inline bool WriteFontBringingDocx(const std::string& path) {
    std::string font = ReadFile(kBroughtFontFile);
    if (font.size() < 32) return false;
    // The key is the GUID's bytes from the last to the first; the font's first 32 bytes are XORed
    // with it twice over.
    const std::string key = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    const int positions[16] = {35, 33, 31, 29, 27, 25, 22, 20, 17, 15, 12, 10, 7, 5, 3, 1};
    for (int i = 0; i < 16; ++i) {
        const auto byte =
            static_cast<char>(std::stoi(key.substr(static_cast<std::size_t>(positions[i]), 2), nullptr, 16));
        font[static_cast<std::size_t>(i)] ^= byte;
        font[static_cast<std::size_t>(i) + 16] ^= byte;
    }
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string fonts;
    for (const char* name : {"Noto Sans", "Calibri"})
        fonts += std::string("<w:font w:name=\"") + name + "\"><w:embedRegular r:id=\"rIdFont\" w:fontKey=\"" + key +
                 "\"/></w:font>";
    const auto relationships = [](const std::string& rows) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               rows + "</Relationships>";
    };
    const std::vector<hostile::ZipEntry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"odttf\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/fontTable.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/></Types>"},
        {"_rels/.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + r + "/officeDocument\" Target=\"word/document.xml\"/>")},
        {"word/_rels/document.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + r + "/fontTable\" Target=\"fontTable.xml\"/>")},
        {"word/_rels/fontTable.xml.rels",
         relationships("<Relationship Id=\"rIdFont\" Type=\"" + r + "/font\" Target=\"fonts/font1.odttf\"/>")},
        {"word/fonts/font1.odttf", font},
        {"word/fontTable.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:fonts xmlns:w=\"" + w +
                                   "\" xmlns:r=\"" + r + "\">" + fonts + "</w:fonts>"},
        {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"" +
                                  w +
                                  "\"><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii=\"Noto Sans\" w:hAnsi=\"Noto "
                                  "Sans\"/></w:rPr><w:t>Invoice total 1000.17</w:t></w:r></w:p></w:body></w:document>"},
    };
    return hostile::WriteZip(path, entries);
}

// The fonts a PDF uses, by name without the subset's prefix ("ABCDEF+").
inline std::set<std::string> PdfFontNames(const std::string& pdf) {
    std::istringstream lines(RunTool("pdffonts '" + pdf + "' 2>&1").output);
    std::set<std::string> names;
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        // Two heading lines, then one font a line, its name first.
        if (row < 2 || line.empty()) continue;
        std::string name = line.substr(0, line.find(' '));
        if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
        names.insert(name);
    }
    return names;
}

}  // namespace testsupport
