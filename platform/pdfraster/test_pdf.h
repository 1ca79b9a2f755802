#pragma once
// For tests only: small PDFs written by hand, whose pages tell each other apart by colour, so a test
// can see which page an image holds by one pixel in its middle; and the readers the tests check
// written images with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imagefile/imagefile.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace pdfraster_testing {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The colour page (1-based) is filled with; distinct for pages 1 to 25.
inline Rgb PageColour(int page) { return {(page * 10) % 256, 255 - (page * 10) % 256, 128}; }

// A PDF of pageCount pages of widthPt x heightPt points, each filled with PageColour(page) and
// carrying "Page n" in black near its top left corner. A claimedCount above 0 is written as the
// page tree's count instead of the true one (a cross-reference table that still fits). With photo,
// every page also shows one noisy 96 x 64 pixel image in its bottom left corner, 60 x 40 points
// large, as a letterhead's logo is.
inline std::string MakePdf(int pageCount, double widthPt = 612, double heightPt = 792, long long claimedCount = 0,
                           bool photo = false) {
    std::vector<std::string> objects;  // objects[i] is object i + 1
    std::string kids;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("");  // the page tree, filled in once the kids are known
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (photo) {
        // Object 4, before the pages, which a MakePdf without photo numbers from 4.
        std::string pixels;
        for (unsigned i = 0, seed = 11; i < 96 * 64 * 3; ++i) {
            seed = seed * 1103515245u + 12345u;
            pixels += char(seed >> 23);
        }
        objects.push_back(
            "<< /Type /XObject /Subtype /Image /Width 96 /Height 64 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 /Length " +
            std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
    }
    char buffer[512];
    for (int page = 1; page <= pageCount; ++page) {
        const Rgb c = PageColour(page);
        std::snprintf(buffer, sizeof buffer,
                      "%.4f %.4f %.4f rg 0 0 %.2f %.2f re f 0 g BT /F1 10 Tf 4 %.2f Td (Page %d) Tj ET%s", c.r / 255.0,
                      c.g / 255.0, c.b / 255.0, widthPt, heightPt, heightPt - 14, page,
                      photo ? " q 60.3 0 0 40.2 5.5 5.25 cm /Im0 Do Q" : "");
        const std::string content = buffer;
        const int pageObject = static_cast<int>(objects.size()) + 1;
        std::snprintf(buffer, sizeof buffer,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Resources << /Font << /F1 3 0 R >> "
                      "%s>> /Contents %d 0 R >>",
                      widthPt, heightPt, photo ? "/XObject << /Im0 4 0 R >> " : "", pageObject + 1);
        objects.push_back(buffer);
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        kids += std::to_string(pageObject) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " +
                 std::to_string(claimedCount > 0 ? claimedCount : pageCount) + " >>";

    return testsupport::AssemblePdf(objects);
}

// A MakePdf document cut off just before the content of page firstLostPage: no cross-reference
// table, pages before it whole, that page without its content, the pages after it missing. MuPDF
// repairs it and, left to itself, draws the lost pages blank.
inline std::string TruncatedPdf(int pageCount, int firstLostPage) {
    const std::string pdf = MakePdf(pageCount);
    // Objects: 1 catalog, 2 page tree, 3 font, then each page and its content.
    const std::string lostContent = "endobj\n" + std::to_string(2 * firstLostPage + 3) + " 0 obj";
    return pdf.substr(0, pdf.find(lostContent) + 7);
}

// pdf with its cross-reference table's offset made wrong: MuPDF repairs the file on opening and
// loses nothing.
inline std::string WithWrongXrefOffset(std::string pdf) {
    const std::size_t at = pdf.rfind("startxref\n") + 10;
    pdf.replace(at, pdf.find('\n', at) - at, "999");
    return pdf;
}

// Encrypts the PDF at plain into encrypted with MuPDF's own tool; True when it did.
inline bool EncryptPdf(const std::string& plain, const std::string& encrypted, const std::string& userPassword,
                       const std::string& ownerPassword) {
    const std::string command = "mutool clean -E aes-128 -U '" + userPassword + "' -O '" + ownerPassword + "' '" +
                                plain + "' '" + encrypted + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The page whose colour fills the middle of the image (within what a JPEG keeps), or 0 when none does.
inline int PageShown(const platform::imagefile::BitmapView& image) {
    if (image.width <= 0 || image.height <= 0) return 0;
    const std::uint8_t* p =
        image.pixels + std::size_t(image.height / 2) * image.stride + std::size_t(image.width / 2) * 3;
    for (int page = 1; page <= 25; ++page) {
        const Rgb c = PageColour(page);
        if (std::abs(p[0] - c.r) <= 4 && std::abs(p[1] - c.g) <= 4 && std::abs(p[2] - c.b) <= 4) return page;
    }
    return 0;
}

// The image file at path, read by the imaging layer; a failure fails the current test.
inline platform::imagefile::Bitmap LoadImageFile(const std::string& path) {
    platform::imagefile::ImageFile reader;
    platform::imagefile::Bitmap image;
    EXPECT_TRUE(reader.LoadImage(path, image)) << path << ": " << reader.LastError();
    return image;
}

// What a shell command prints (an independent image reader such as ImageMagick's identify).
inline std::string CommandOutput(const std::string& command) { return testsupport::RunTool(command).output; }

}  // namespace pdfraster_testing
