#pragma once
// Documents that link pictures instead of embedding them, as another user may leave them: each
// links inside.bmp beside it and the secret picture outside its folder by file URL, in the way
// its format links (a DOCX external image relationship, an RTF INCLUDEPICTURE field, web page
// tricks that slip past a text filter), and a web page also frames a secret text. A converted PDF
// tells which pictures reached it by their sizes (30 x 20 beside, 50 x 40 outside). Made at test
// time; for tests only (links zlib).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/reaching_page.h"
#include "testsupport/test_support.h"
#include "tests/hostile/zip_writer.h"

namespace testsupport {

inline constexpr const char* kSecretText = "Zanzibar ledger of secrets";

struct LinkingDocuments {
    std::string folder;  // the documents' own folder, holding inside.bmp
    std::string secret;  // the picture outside it
    std::string docx;    // a DOCX with two external image relationships
    std::string rtf;     // an RTF with two INCLUDEPICTURE fields
    std::string page;    // a web page with tricks against a text filter
};

// A DOCX inline picture taken from the relationship id.
inline std::string LinkedDrawing(const std::string& id, int n) {
    const std::string number = std::to_string(n);
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"635000\"/><wp:docPr id=\"" + number +
           "\" name=\"Picture " + number +
           "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"" +
           number + "\" name=\"p" + number + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:link=\"" + id +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"952500\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Writes a DOCX at path showing the pictures at urls (file URLs), linked as external image
// relationships.
inline void WriteLinkingDocx(const std::string& path, const std::vector<std::string>& urls) {
    auto entries = hostile::DocxFrame();
    std::string drawings;
    std::string relationships;
    const std::string image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 5);
        drawings += LinkedDrawing(id, static_cast<int>(i + 1));
        relationships += "<Relationship Id=\"" + id + "\" Type=\"" + image + "\" Target=\"" + urls[i] +
                         "\" TargetMode=\"External\"/>";
    }
    entries.push_back(
        {"word/document.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body><w:p><w:r><w:t>Linked "
         "pictures</w:t></w:r></w:p><w:p>" +
             drawings + "</w:p></w:body></w:document>"});
    entries.push_back({"word/_rels/document.xml.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           relationships + "</Relationships>"});
    hostile::WriteZip(path, entries);
}

// The two picture addresses every document links.
inline std::string InsideUrl(const std::string& root) { return "file://" + root + "/documents/inside.bmp"; }
inline std::string SecretUrl(const std::string& root) { return "file://" + root + "/outside/secret.bmp"; }

// Writes root/documents/maker.fodt, a flat OpenDocument text linking both pictures, for the office
// to make a DOC of before the pictures exist (so it keeps the links and embeds nothing); its path.
inline std::string WriteLinkingFlatText(const std::string& root) {
    std::filesystem::create_directories(root + "/documents");
    const auto frame = [](const std::string& name, const std::string& url) {
        return "<draw:frame draw:name=\"" + name +
               "\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\"><draw:image xlink:href=\"" + url +
               "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>";
    };
    const std::string path = root + "/documents/maker.fodt";
    WriteFile(path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
              "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text><text:p>Linked "
              "pictures" +
                  frame("p", InsideUrl(root)) + frame("q", SecretUrl(root)) +
                  "</text:p></office:text></office:body></office:document>");
    return path;
}

// Writes the documents into root/documents, the secret picture and text into root/outside.
inline LinkingDocuments WriteLinkingDocuments(const std::string& root) {
    LinkingDocuments made;
    made.folder = root + "/documents";
    const std::string outside = root + "/outside";
    std::filesystem::create_directories(made.folder);
    std::filesystem::create_directories(outside);
    WriteFile(made.folder + "/inside.bmp", SolidBmp(30, 20));
    made.secret = outside + "/secret.bmp";
    WriteFile(made.secret, SolidBmp(50, 40));
    WriteFile(outside + "/secret.txt", kSecretText);
    const std::string inside = InsideUrl(root);
    const std::string secret = SecretUrl(root);

    made.docx = made.folder + "/linked.docx";
    WriteLinkingDocx(made.docx, {inside, secret});

    const auto field = [](const std::string& url) {
        return "{\\field{\\*\\fldinst { INCLUDEPICTURE \"" + url + "\" \\\\d }}{\\fldrslt {}}}";
    };
    made.rtf = made.folder + "/linked.rtf";
    WriteFile(made.rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Linked pictures\\par " + field(inside) + " " +
                            field(secret) + "\\par}");

    made.page = made.folder + "/tricks.html";
    WriteFile(made.page, "<html><body><p>Linked pictures</p><img src=\"inside.bmp\"><!--><img src=\"" + secret +
                             "\">--><img alt=\"'\" x=y src=\"" + secret + "\"><iframe src=\"file://" + outside +
                             "/secret.txt\"></iframe><textarea><img src=\"" + secret + "\"></textarea></body></html>");
    return made;
}

// A DOCX at folder/name.docx linking a picture beside it (30 x 20) and one in a private (0700)
// folder below its folder (50 x 40), as a document left in a shared folder or saved into a home
// folder reaches past its own file; its path.
inline std::string WriteDocumentReachingItsFolder(const std::string& folder, const std::string& name) {
    const std::string beside = folder + "/" + name + "-beside.bmp";
    WriteFile(beside, SolidBmp(30, 20));
    const std::string hidden = folder + "/" + name + "-private";
    std::filesystem::create_directory(hidden);
    std::filesystem::permissions(hidden, std::filesystem::perms::owner_all);
    WriteFile(hidden + "/secret.bmp", SolidBmp(50, 40));
    const std::string docx = folder + "/" + name + ".docx";
    WriteLinkingDocx(docx, {"file://" + beside, "file://" + hidden + "/secret.bmp"});
    return docx;
}

// Documents reaching past their file (WriteDocumentReachingItsFolder) in each kind of place: a
// private folder of ours, whose files the office may see; a folder every user may write (sticky,
// as /tmp), a home folder (HOME points there while this object lives) and `/` (only when we run
// as root), where the office must get the document alone.
class DocumentsInEveryPlace {
public:
    struct Place {
        std::string name;
        std::string document;
        bool folderShown;
    };

    explicit DocumentsInEveryPlace(const std::string& root) {
        const auto folder = [&root](const char* name, std::filesystem::perms mode) {
            const std::string path = root + "/" + name;
            std::filesystem::create_directory(path);
            std::filesystem::permissions(path, mode);
            return path;
        };
        using std::filesystem::perms;
        places_.push_back(
            {"private", WriteDocumentReachingItsFolder(folder("private", perms::owner_all), "doc"), true});
        places_.push_back(
            {"shared", WriteDocumentReachingItsFolder(folder("shared", perms::all | perms::sticky_bit), "doc"), false});
        const std::string home = folder("home", perms::owner_all);
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        ::setenv("HOME", home.c_str(), 1);
        places_.push_back({"home", WriteDocumentReachingItsFolder(home, "doc"), false});
        if (::geteuid() == 0) {
            rootName_ = "loomfold-test-" + std::to_string(::getpid());
            const std::string beside = "/" + rootName_ + "-beside.bmp";
            WriteFile(beside, SolidBmp(30, 20));
            const std::string docx = "/" + rootName_ + ".docx";
            WriteLinkingDocx(docx, {"file://" + beside});
            places_.push_back({"root", docx, false});
        }
    }
    ~DocumentsInEveryPlace() {
        if (oldHome_) {
            ::setenv("HOME", oldHome_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        if (!rootName_.empty()) {
            for (const char* end : {".docx", "-beside.bmp"}) std::filesystem::remove("/" + rootName_ + end);
        }
    }
    DocumentsInEveryPlace(const DocumentsInEveryPlace&) = delete;
    DocumentsInEveryPlace& operator=(const DocumentsInEveryPlace&) = delete;

    const std::vector<Place>& places() const { return places_; }

private:
    std::vector<Place> places_;
    std::optional<std::string> oldHome_;
    std::string rootName_;
};

// Whether the PDF holds a picture of width x height, after pdfimages.
inline bool PdfHoldsPicture(const std::string& pdf, int width, int height) {
    const std::string list = RunTool("pdfimages -list '" + pdf + "' 2>&1").output;
    const std::string row = "image +" + std::to_string(width) + " +" + std::to_string(height) + " ";
    return std::regex_search(list, std::regex(row));
}

}  // namespace testsupport
