#include "platform/imagefile/imagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "testsupport/swapped_staging.h"
#include "testsupport/test_support.h"

namespace {

using platform::imagefile::Bitmap;
using platform::imagefile::BitmapView;
using platform::imagefile::EncodedTiffPage;
using platform::imagefile::ImageFile;
using platform::imagefile::ImageType;
using platform::imagefile::TiffCompression;
using platform::imagefile::TiffWriter;
using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// A page with smooth colour in every channel (so lossy coders stay close) that still tells left
// from right, top from bottom and red from blue. Rows carry padding filled with a colour that
// appears nowhere else, so a writer that reads past a row's pixels shows up.
struct TestImage {
    int width;
    int height;
    std::size_t stride;
    std::vector<std::uint8_t> storage;
    double dpiX = 96;
    double dpiY = 96;

    TestImage(int w, int h, std::size_t padding = 5)
        : width(w), height(h), stride(3 * static_cast<std::size_t>(w) + padding) {
        storage.assign(stride * static_cast<std::size_t>(h), 0xAB);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = storage.data() + y * stride + 3 * static_cast<std::size_t>(x);
                p[0] = static_cast<std::uint8_t>(w > 1 ? 20 + x * 215 / (w - 1) : 20);
                p[1] = static_cast<std::uint8_t>(h > 1 ? 230 - y * 200 / (h - 1) : 230);
                p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) ? 180 : 60);
            }
        }
    }
    BitmapView View() const { return {storage.data(), width, height, stride, dpiX, dpiY}; }
    // The pixels without row padding, as a decoder hands them back.
    std::vector<std::uint8_t> Packed() const {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = storage.data() + y * stride;
            out.insert(out.end(), row, row + 3 * width);
        }
        return out;
    }
};

std::string RunCommand(const std::string& command) { return testsupport::RunTool(command + " 2>/dev/null").output; }

// ImageMagick as the independent reader.
std::string Identify(const std::string& path, const std::string& format) {
    return RunCommand("identify -format '" + format + "' '" + path + "'");
}

std::vector<std::uint8_t> DecodeWithMagick(const std::string& path) {
    const std::string bytes = RunCommand("convert '" + path + "' -depth 8 rgb:-");
    return {bytes.begin(), bytes.end()};
}

double MeanError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// Exact for a lossless coder (tolerance 0), else a mean error per sample below the tolerance.
void ExpectPixels(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& expected,
                  double tolerance) {
    const double error = MeanError(decoded, expected);
    if (tolerance == 0) {
        EXPECT_EQ(error, 0);
    } else {
        EXPECT_LT(error, tolerance);
    }
}

std::vector<std::uint8_t> Packed(const Bitmap& bitmap) {
    EXPECT_EQ(bitmap.stride, 3u * bitmap.width);
    return bitmap.pixels;
}

struct MagickCase {
    ImageType type;
    const char* extension;
    const char* magickFormat;
    double tolerance;  // mean error per sample allowed; 0: must be exact
};

// Lossy coders: JPEG and J2K at quality 90, GIF through a 256-colour palette.
const MagickCase kMagickCases[] = {
    {ImageType::Jpeg, "jpg", "JPEG", 8}, {ImageType::Bmp, "bmp", "BMP3", 0}, {ImageType::Tiff, "tif", "TIFF", 0},
    {ImageType::Gif, "gif", "GIF", 8},   {ImageType::J2k, "j2k", "J2K", 8},  {ImageType::Pcx, "pcx", "PCX", 0},
    {ImageType::Png, "png", "PNG", 0},   {ImageType::Ras, "ras", "SUN", 0},  {ImageType::Tga, "tga", "TGA", 0},
};

TEST(ImageFileSave, EveryRasterTypeDecodesElsewhereWithItsSizeAndPixels) {
    TempFolder folder;
    ImageFile control;
    control.SetQuality(90);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto newFilePermissions = static_cast<std::filesystem::perms>(0666 & ~mask);
    // Odd widths catch row padding; one pixel and a wide strip reach the coders' edge cases
    // (GIF's smallest table, J2K's partial tiles, PCX's even line length).
    const std::pair<int, int> sizes[] = {{37, 23}, {1, 1}, {1031, 5}};
    for (const auto& [w, h] : sizes) {
        const TestImage image(w, h);
        for (const MagickCase& c : kMagickCases) {
            SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(w) + "x" + std::to_string(h));
            const std::string path = folder / ("page." + std::string(c.extension));
            ASSERT_TRUE(control.SaveImage(c.type, image.View(), path)) << control.LastError();
            EXPECT_TRUE(control.LastError().empty());
            EXPECT_EQ(Identify(path, "%m %w %h"),
                      std::string(c.magickFormat) + " " + std::to_string(w) + " " + std::to_string(h));
            ExpectPixels(DecodeWithMagick(path), image.Packed(), c.tolerance);
            // Every type gets the permissions any new file of this process gets.
            EXPECT_EQ(std::filesystem::status(path).permissions(), newFilePermissions);
            std::filesystem::remove(path);
            // Nothing of the staging is left beside the target.
            EXPECT_TRUE(FolderNames(folder.path()).empty());
        }
    }
}

// --- Metafiles: ImageMagick cannot read them here, so the records are checked directly. ---

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 | std::uint8_t(b[at + 2]) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// A 24-bit bottom-up DIB (info header then bits) back to top-down RGB.
std::vector<std::uint8_t> DecodeDib(const std::string& b, std::size_t info, std::size_t bits, int w, int h) {
    EXPECT_EQ(Le32(b, info), 40u);
    EXPECT_EQ(int(Le32(b, info + 4)), w);
    EXPECT_EQ(int(Le32(b, info + 8)), h);
    EXPECT_EQ(Le16(b, info + 14), 24);
    const std::size_t row = (3 * static_cast<std::size_t>(w) + 3) / 4 * 4;
    std::vector<std::uint8_t> rgb;
    if (bits + row * h > b.size()) return rgb;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t p = bits + y * row + 3 * x;
            rgb.insert(rgb.end(), {std::uint8_t(b[p + 2]), std::uint8_t(b[p + 1]), std::uint8_t(b[p])});
        }
    }
    return rgb;
}

// The owner of the output folder swaps our staging folder for a link to a private folder of ours
// the moment it is made: the encoder's file (EMF and WMF by a library that opens its own path, PNG
// by ours) lands in the folder made and is put in place, and our file of the encoder's name in
// the private folder keeps its bytes and mode.
TEST(ImageFileSave, AStagingFolderSwappedForALinkLeavesTheFilesItLeadsToAlone) {
    const struct {
        ImageType type;
        const char* extension;
    } cases[] = {{ImageType::Emf, "emf"}, {ImageType::Wmf, "wmf"}, {ImageType::Png, "png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        TempFolder root;
        const testsupport::StagingFolderSwapped attacker(root.path(), std::string("image.") + c.extension);
        const std::string target = attacker.Out() + "/page." + c.extension;
        ImageFile control;
        TestImage image(37, 23);
        EXPECT_TRUE(control.SaveImage(c.type, image.View(), target)) << control.LastError();
        EXPECT_EQ(attacker.Swaps(), 1);
        EXPECT_TRUE(attacker.SentinelKept());
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(target, ec), 100u);
        EXPECT_NE(ReadFile(target), testsupport::StagingFolderSwapped::kSentinelBytes);
    }
}

TEST(ImageFileSave, EmfHoldsThePageAsOneBitmapRecord) {
    TempFolder folder;
    TestImage image(37, 23);
    image.dpiX = image.dpiY = 254;  // 1 pixel = 0.1 mm
    ImageFile control;
    const std::string path = folder / "page.emf";
    ASSERT_TRUE(control.SaveImage(ImageType::Emf, image.View(), path)) << control.LastError();
    const std::string b = ReadFile(path);
    ASSERT_GT(b.size(), 108u);
    EXPECT_EQ(Le32(b, 0), 1u);              // header record
    EXPECT_EQ(Le32(b, 40), 0x464D4520u);    // " EMF"
    EXPECT_EQ(Le32(b, 48), b.size());       // nBytes
    EXPECT_EQ(int(Le32(b, 16)), 36);        // bounds right, inclusive
    EXPECT_EQ(int(Le32(b, 20)), 22);        // bounds bottom
    EXPECT_NEAR(int(Le32(b, 32)), 370, 1);  // frame right in 0.01 mm
    EXPECT_NEAR(int(Le32(b, 36)), 230, 1);
    int bitmaps = 0;
    std::size_t at = 0;
    std::uint32_t records = 0;
    std::uint32_t lastType = 0;
    while (at + 8 <= b.size()) {
        const std::uint32_t type = Le32(b, at);
        const std::uint32_t size = Le32(b, at + 4);
        ASSERT_GE(size, 8u);
        ASSERT_LE(at + size, b.size());
        if (type == 81) {  // EMR_STRETCHDIBITS
            ++bitmaps;
            EXPECT_EQ(int(Le32(b, at + 72)), 37);  // cxDest
            EXPECT_EQ(int(Le32(b, at + 76)), 23);  // cyDest
            const std::vector<std::uint8_t> rgb = DecodeDib(b, at + Le32(b, at + 48), at + Le32(b, at + 56), 37, 23);
            EXPECT_EQ(rgb, image.Packed());
        }
        lastType = type;
        ++records;
        at += size;
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(records, Le32(b, 52));
    EXPECT_EQ(lastType, 14u);  // EMR_EOF
    EXPECT_EQ(bitmaps, 1);
}

TEST(ImageFileSave, WmfHoldsThePageAsOneBitmapRecord) {
    TempFolder folder;
    TestImage image(37, 23);
    image.dpiX = image.dpiY = 150;
    ImageFile control;
    const std::string path = folder / "page.wmf";
    ASSERT_TRUE(control.SaveImage(ImageType::Wmf, image.View(), path)) << control.LastError();
    const std::string b = ReadFile(path);
    ASSERT_GT(b.size(), 40u);
    // Placeable header: key, frame in logical units, units per inch, checksum of the first ten words.
    EXPECT_EQ(Le32(b, 0), 0x9AC6CDD7u);
    EXPECT_EQ(std::int16_t(Le16(b, 10)) - std::int16_t(Le16(b, 6)), 37);
    EXPECT_EQ(std::int16_t(Le16(b, 12)) - std::int16_t(Le16(b, 8)), 23);
    EXPECT_EQ(Le16(b, 14), 150);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= Le16(b, 2 * i);
    EXPECT_EQ(Le16(b, 20), checksum);
    // Metafile header: its size in words covers everything after the placeable header.
    EXPECT_EQ(Le16(b, 22), 1);
    EXPECT_EQ(Le32(b, 28) * 2, b.size() - 22);
    std::size_t largestRecord = 0;
    int bitmaps = 0;
    std::size_t at = 22 + 18;
    std::uint16_t lastFunction = 0xFFFF;
    while (at + 6 <= b.size()) {
        const std::size_t size = 2 * std::size_t{Le32(b, at)};
        lastFunction = Le16(b, at + 4);
        ASSERT_GE(size, 6u);
        ASSERT_LE(at + size, b.size());
        largestRecord = std::max(largestRecord, size);
        if (lastFunction == 0x0F43) {  // META_STRETCHDIB, parameters in reverse order
            ++bitmaps;
            EXPECT_EQ(Le16(b, at + 22), 37);  // destination width
            EXPECT_EQ(Le16(b, at + 20), 23);  // destination height
            const std::size_t dib = at + 28;
            EXPECT_EQ(DecodeDib(b, dib, dib + 40, 37, 23), image.Packed());
        }
        at += size;
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(lastFunction, 0x0000);  // META_EOF
    EXPECT_EQ(bitmaps, 1);
    EXPECT_EQ(Le32(b, 34) * 2, largestRecord);
}

// --- Resolution and quality reach the files. ---

TEST(ImageFileSave, ResolutionIsRecordedWhereTheFormatHasAField) {
    TempFolder folder;
    TestImage image(37, 23);
    image.dpiX = 150;
    image.dpiY = 300;
    ImageFile control;
    for (const char* extension : {"jpg", "png", "tif", "bmp", "pcx"}) {
        SCOPED_TRACE(extension);
        const ImageType type = std::string(extension) == "jpg"   ? ImageType::Jpeg
                               : std::string(extension) == "png" ? ImageType::Png
                               : std::string(extension) == "tif" ? ImageType::Tiff
                               : std::string(extension) == "bmp" ? ImageType::Bmp
                                                                 : ImageType::Pcx;
        const std::string path = folder / (std::string("dense.") + extension);
        ASSERT_TRUE(control.SaveImage(type, image.View(), path)) << control.LastError();
        double x = 0;
        double y = 0;
        std::istringstream(RunCommand("identify -units PixelsPerInch -format '%x %y' '" + path + "'")) >> x >> y;
        EXPECT_NEAR(x, 150, 0.5);
        EXPECT_NEAR(y, 300, 0.5);
    }
    // JPEG keeps whole dots per inch in its JFIF header.
    EXPECT_EQ(Identify(folder / "dense.jpg", "%U"), "PixelsPerInch");
}

TEST(ImageFileSave, QualityChangesJpegAndJ2kAndHundredMakesJ2kLossless) {
    TempFolder folder;
    const TestImage image(201, 97);
    ImageFile control;
    for (ImageType type : {ImageType::Jpeg, ImageType::J2k}) {
        control.SetQuality(10);
        ASSERT_TRUE(control.SaveImage(type, image.View(), folder / "low"));
        control.SetQuality(90);
        ASSERT_TRUE(control.SaveImage(type, image.View(), folder / "high"));
        EXPECT_LT(std::filesystem::file_size(folder / "low"), std::filesystem::file_size(folder / "high"));
    }
    control.SetQuality(100);
    ASSERT_TRUE(control.SaveImage(ImageType::J2k, image.View(), folder / "exact.j2k"));
    EXPECT_EQ(DecodeWithMagick(folder / "exact.j2k"), image.Packed());
    // Out-of-range qualities are clamped rather than handed to the coders.
    control.SetQuality(0);
    EXPECT_EQ(control.Quality(), 1);
    control.SetQuality(250);
    EXPECT_EQ(control.Quality(), 100);
}

// --- TIFF: compressions and multi-page files. ---

TEST(TiffWriterTest, EveryCompressionWritesAReadablePage) {
    TempFolder folder;
    const TestImage image(37, 23);
    // The fax compressions keep one bit per pixel: dark pixels black, the rest white.
    std::vector<std::uint8_t> bilevel = image.Packed();
    for (std::size_t i = 0; i < bilevel.size(); i += 3) {
        const unsigned luma = (299u * bilevel[i] + 587u * bilevel[i + 1] + 114u * bilevel[i + 2]) / 1000u;
        bilevel[i] = bilevel[i + 1] = bilevel[i + 2] = luma < 128 ? 0 : 255;
    }
    struct Case {
        TiffCompression compression;
        const char* magickName;
        bool fax;
        double tolerance;
    };
    const Case cases[] = {
        {TiffCompression::None, "None", false, 0},       {TiffCompression::Lzw, "LZW", false, 0},
        {TiffCompression::Deflate, "Zip", false, 0},     {TiffCompression::Jpeg, "JPEG", false, 6},
        {TiffCompression::CcittRle, "RLE", true, 0},     {TiffCompression::CcittFax3, "Fax", true, 0},
        {TiffCompression::CcittFax4, "Group4", true, 0},
    };
    ImageFile control;
    control.SetQuality(90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magickName);
        const std::string path = folder / "page.tif";
        control.SetTiffCompression(c.compression);
        ASSERT_TRUE(control.SaveImage(ImageType::Tiff, image.View(), path)) << control.LastError();
        EXPECT_EQ(Identify(path, "%w %h %C"), std::string("37 23 ") + c.magickName);
        ExpectPixels(DecodeWithMagick(path), c.fax ? bilevel : image.Packed(), c.tolerance);
    }
}

TEST(TiffWriterTest, PagesAppendIntoOneFileInOrder) {
    TempFolder folder;
    const TestImage first(37, 23);
    const TestImage second(20, 41);
    const TestImage third(5, 3);
    const std::string path = folder / "run.tif";
    TiffWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_FALSE(writer.Open(path));  // one file at a time
    ASSERT_TRUE(writer.AppendPage(first.View())) << writer.LastError();
    ASSERT_TRUE(writer.AppendPage(second.View())) << writer.LastError();
    ASSERT_TRUE(writer.AppendPage(third.View())) << writer.LastError();
    EXPECT_EQ(writer.PageCount(), 3);
    // Nothing appears under the target's name until the file is complete.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(writer.Finish()) << writer.LastError();
    EXPECT_EQ(Identify(path, "%w %h\n"), "37 23\n20 41\n5 3\n");
    EXPECT_EQ(DecodeWithMagick(path + "[1]"), second.Packed());
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"run.tif"});
    // The writer can start the next file.
    ASSERT_TRUE(writer.Open(folder / "next.tif"));
    ASSERT_TRUE(writer.AppendPage(third.View()));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(Identify(folder / "next.tif", "%w %h\n"), "5 3\n");
}

TEST(TiffWriterTest, UnfinishedOrEmptyFilesLeaveTheTargetAsItWas) {
    TempFolder folder;
    const std::string path = folder / "run.tif";
    WriteFile(path, "old");
    const TestImage page(37, 23);
    {
        TiffWriter abandoned;
        ASSERT_TRUE(abandoned.Open(path));
        ASSERT_TRUE(abandoned.AppendPage(page.View()));
    }
    TiffWriter empty;
    ASSERT_TRUE(empty.Open(path));
    EXPECT_FALSE(empty.Finish());
    EXPECT_FALSE(empty.LastError().empty());
    TiffWriter broken;
    ASSERT_TRUE(broken.Open(path));
    ASSERT_TRUE(broken.AppendPage(page.View()));
    EXPECT_FALSE(broken.AppendPage(BitmapView{}));  // a bad page ends the file
    EXPECT_FALSE(broken.Finish());
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"run.tif"});
}

// A page compressed in runs of strips, as the rasteriser's workers share it out.
EncodedTiffPage EncodeInRuns(const BitmapView& page, TiffCompression compression, const std::vector<int>& runLengths) {
    EncodedTiffPage whole;
    int first = 0;
    for (int length : runLengths) {
        EncodedTiffPage run;
        EXPECT_TRUE(run.Encode(page, compression, first, length)) << run.LastError();
        if (first == 0) {
            whole = std::move(run);
        } else {
            EXPECT_TRUE(whole.Join(std::move(run))) << whole.LastError();
        }
        first += length;
    }
    return whole;
}

TEST(EncodedTiffPageTest, PagesCompressedInAnyRunsGiveTheFileTheWriterWrites) {
    TempFolder folder;
    // 300 pixels a row and 900 rows: about 290 rows a strip, so four strips, the last one short.
    const TestImage tall(300, 900);
    const TestImage small(37, 23);
    for (TiffCompression compression : {TiffCompression::Lzw, TiffCompression::Deflate, TiffCompression::None}) {
        SCOPED_TRACE(static_cast<int>(compression));
        ASSERT_EQ(EncodedTiffPage::StripCount(tall.width, tall.height, compression), 4);
        const std::string reference = folder / "reference.tif";
        TiffWriter plain;
        ASSERT_TRUE(plain.Open(reference, compression));
        ASSERT_TRUE(plain.AppendPage(tall.View()));
        ASSERT_TRUE(plain.AppendPage(small.View()));
        ASSERT_TRUE(plain.Finish());
        for (const std::vector<int>& runs : {std::vector<int>{4}, {1, 1, 1, 1}, {3, 1}, {1, 3}}) {
            const std::string path = folder / "encoded.tif";
            TiffWriter writer;
            ASSERT_TRUE(writer.Open(path, compression));
            const EncodedTiffPage first = EncodeInRuns(tall.View(), compression, runs);
            EXPECT_TRUE(first.IsWhole());
            ASSERT_TRUE(writer.AppendEncodedPage(first)) << writer.LastError();
            ASSERT_TRUE(writer.AppendEncodedPage(EncodeInRuns(small.View(), compression, {1})));
            ASSERT_TRUE(writer.Finish()) << writer.LastError();
            EXPECT_EQ(ReadFile(path), ReadFile(reference));
        }
        EXPECT_EQ(DecodeWithMagick(reference + "[0]"), tall.Packed());
        EXPECT_EQ(DecodeWithMagick(reference + "[1]"), small.Packed());
    }
}

TEST(EncodedTiffPageTest, RunsThatDoNotMakeAWholePageAreRefused) {
    TempFolder folder;
    const TestImage page(300, 900);
    EncodedTiffPage run;
    // Compressions that need the writer's own codec state cannot be compressed ahead.
    EXPECT_FALSE(run.Encode(page.View(), TiffCompression::Jpeg, 0, 1));
    EXPECT_FALSE(run.Encode(page.View(), TiffCompression::CcittFax4, 0, 1));
    EXPECT_FALSE(run.Encode(page.View(), TiffCompression::Lzw, 3, 2));  // past the last strip
    EXPECT_FALSE(run.Encode(page.View(), TiffCompression::Lzw, -1, 1));
    EXPECT_FALSE(run.Encode(BitmapView{}, TiffCompression::Lzw, 0, 1));
    EXPECT_FALSE(run.LastError().empty());

    EncodedTiffPage head;
    ASSERT_TRUE(head.Encode(page.View(), TiffCompression::Lzw, 0, 1));
    EncodedTiffPage gap;
    ASSERT_TRUE(gap.Encode(page.View(), TiffCompression::Lzw, 2, 2));
    EXPECT_FALSE(head.Join(std::move(gap)));  // strip 1 is missing
    EXPECT_FALSE(head.IsWhole());

    // A page missing strips, or of another compression, ends the file and leaves the target alone.
    const std::string path = folder / "run.tif";
    WriteFile(path, "old");
    TiffWriter partial;
    ASSERT_TRUE(partial.Open(path, TiffCompression::Lzw));
    EXPECT_FALSE(partial.AppendEncodedPage(head));
    EXPECT_FALSE(partial.Finish());
    TiffWriter otherCompression;
    ASSERT_TRUE(otherCompression.Open(path, TiffCompression::Deflate));
    EXPECT_FALSE(otherCompression.AppendEncodedPage(EncodeInRuns(page.View(), TiffCompression::Lzw, {4})));
    EXPECT_FALSE(otherCompression.Finish());
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"run.tif"});
}

// --- Failures leave nothing behind. ---

TEST(ImageFileSave, AFailedWriteLeavesNothing) {
    TempFolder folder;
    WriteFile(folder / "plain", "a regular file");
    const TestImage image(37, 23);
    ImageFile control;
    for (int type = 1; type <= 11; ++type) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(control.SaveImage(static_cast<ImageType>(type), image.View(), folder / "plain/page.img"));
        EXPECT_FALSE(control.LastError().empty());
        EXPECT_EQ(control.LastSystemError(), ENOTDIR);
    }
    TiffWriter writer;
    EXPECT_FALSE(writer.Open(folder / "plain/run.tif"));
    EXPECT_FALSE(writer.LastError().empty());
    EXPECT_EQ(writer.LastSystemError(), ENOTDIR);
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"plain"});

    // A save that succeeds afterwards tells no old error.
    ASSERT_TRUE(control.SaveImage(ImageType::Png, image.View(), folder / "page.png"));
    EXPECT_EQ(control.LastSystemError(), 0);
}

// While the system limits how large a file may grow (as a full disk does), it refuses the write in
// the middle of the file: the refusal's reason is kept with the failure, whichever library wrote,
// and nothing is left behind.
TEST(ImageFileSave, AWriteTheSystemRefusesKeepsItsReason) {
    TempFolder folder;
    const TestImage image(600, 400);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ImageFile control;
    std::vector<std::pair<int, int>> got;  // type, system error
    for (int type = 1; type <= 11; ++type) {
        const bool saved = control.SaveImage(static_cast<ImageType>(type), image.View(), folder / "page.img");
        got.emplace_back(type, saved ? -1 : control.LastSystemError());
    }
    TiffWriter writer;
    const bool tiffWritten = writer.Open(folder / "run.tif") && writer.AppendPage(image.View()) && writer.Finish();
    const int tiffError = writer.LastSystemError();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);

    // GIF and the metafiles are written by libraries that keep the system's reason to themselves.
    const std::vector<std::pair<int, int>> expected = {{1, EFBIG}, {2, EFBIG},  {3, EFBIG}, {4, 0},
                                                       {5, 0},     {6, EFBIG},  {7, EFBIG}, {8, EFBIG},
                                                       {9, EFBIG}, {10, EFBIG}, {11, 0}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(tiffWritten);
    EXPECT_EQ(tiffError, EFBIG);
    EXPECT_TRUE(FolderNames(folder.path()).empty());
}

TEST(ImageFile, AFifoIsNeitherReadNorReplaced) {
    TempFolder folder;
    // Nobody writes to this FIFO: a load that opened it for reading would wait for ever.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    ImageFile control;
    Bitmap loaded;
    EXPECT_FALSE(control.LoadImage(folder / "pipe.png", loaded));
    EXPECT_NE(control.LastError().find("not a regular file"), std::string::npos) << control.LastError();
    const TestImage image(8, 8);
    EXPECT_FALSE(control.SaveImage(ImageType::Png, image.View(), folder / "pipe.png"));
    EXPECT_FALSE(control.LastError().empty());
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.png"));
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"pipe.png"});
}

TEST(ImageFileSave, InvalidRequestsAreRefusedAndTheOldFileStays) {
    TempFolder folder;
    const std::string path = folder / "page.img";
    WriteFile(path, "old");
    const TestImage image(37, 23);
    BitmapView narrow = image.View();
    narrow.stride = 3 * 37 - 1;
    ImageFile control;
    EXPECT_FALSE(control.SaveImage(static_cast<ImageType>(12), image.View(), path));
    EXPECT_EQ(control.LastError(), "Invalid output file type");
    EXPECT_FALSE(control.SaveImage(static_cast<ImageType>(0), image.View(), path));
    EXPECT_FALSE(control.SaveImage(ImageType::Png, BitmapView{}, path));
    EXPECT_FALSE(control.SaveImage(ImageType::Png, narrow, path));
    EXPECT_FALSE(control.SaveImage(ImageType::Png, image.View(), ""));
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"page.img"});
    // A complete save replaces it.
    ASSERT_TRUE(control.SaveImage(ImageType::Png, image.View(), path));
    EXPECT_EQ(Identify(path, "%m"), "PNG");
}

TEST(ImageFileSave, SizesAFormatCannotHoldAreRefusedAndTheLargestThatFitIsWritten) {
    TempFolder folder;
    struct Case {
        ImageType type;
        const char* extension;
        int refusedWidth;
        int refusedHeight;
        int largestWidth;  // 0: too costly to write here
    };
    const Case cases[] = {
        {ImageType::Tga, "tga", 65536, 1, 65535},
        {ImageType::Pcx, "pcx", 65535, 1, 65534},
        {ImageType::Gif, "gif", 65536, 1, 65535},
        {ImageType::Jpeg, "jpg", 65501, 1, 65500},
        {ImageType::Wmf, "wmf", 32768, 1, 32767},
        // 4 GiB of pixel rows overflow these formats' 32-bit size fields.
        {ImageType::Bmp, "bmp", 40000, 40000, 0},
        {ImageType::Ras, "ras", 40000, 40000, 0},
        {ImageType::Emf, "emf", 40000, 40000, 0},
    };
    // ImageMagick's own policy stops at 16384 pixels a side, a guard for untrusted files; these
    // are ours.
    WriteFile(folder / "magick/policy.xml",
              "<policymap>\n<policy domain=\"resource\" name=\"width\" value=\"128KP\"/>\n"
              "<policy domain=\"resource\" name=\"height\" value=\"128KP\"/>\n</policymap>\n");
    testsupport::ScopedEnv policy("MAGICK_CONFIGURE_PATH", folder / "magick");
    // Refusal happens before any pixel is read, so one row of storage stands for the whole image.
    const TestImage row(65536, 1);
    ImageFile control;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string path = folder / (std::string("big.") + c.extension);
        BitmapView refused{row.storage.data(), c.refusedWidth, c.refusedHeight, row.stride, 96, 96};
        EXPECT_FALSE(control.SaveImage(c.type, refused, path));
        EXPECT_NE(control.LastError().find("cannot hold"), std::string::npos) << control.LastError();
        EXPECT_FALSE(std::filesystem::exists(path));
        if (c.largestWidth > 0) {
            BitmapView largest{row.storage.data(), c.largestWidth, 1, row.stride, 96, 96};
            ASSERT_TRUE(control.SaveImage(c.type, largest, path)) << control.LastError();
            if (c.type != ImageType::Wmf) {
                EXPECT_EQ(Identify(path, "%w %h"), std::to_string(c.largestWidth) + " 1");
            }
        }
    }
}

// --- Loading. ---

TEST(ImageFileLoad, ReadsBackWhatItWroteWithPixelsAndResolution) {
    TempFolder folder;
    TestImage image(37, 23);
    image.dpiX = 150;
    image.dpiY = 300;
    struct Case {
        ImageType type;
        const char* name;
        double tolerance;
    };
    // Content decides the reader, not the name: the engine reloads a BMP page under its target's name.
    const Case cases[] = {{ImageType::Bmp, "page.gif", 0},
                          {ImageType::Png, "page.png", 0},
                          {ImageType::Tiff, "page.tif", 0},
                          {ImageType::Jpeg, "page.jpg", 6}};
    ImageFile control;
    control.SetQuality(90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(control.SaveImage(c.type, image.View(), folder / c.name)) << control.LastError();
        Bitmap loaded;
        ASSERT_TRUE(control.LoadImage(folder / c.name, loaded)) << control.LastError();
        EXPECT_EQ(loaded.width, 37);
        EXPECT_EQ(loaded.height, 23);
        EXPECT_NEAR(loaded.dpiX, 150, 0.5);
        EXPECT_NEAR(loaded.dpiY, 300, 0.5);
        ExpectPixels(Packed(loaded), image.Packed(), c.tolerance);
    }
}

TEST(ImageFileLoad, ReadsOtherWritersLayouts) {
    TempFolder folder;
    const TestImage image(37, 23);
    ImageFile control;
    ASSERT_TRUE(control.SaveImage(ImageType::Png, image.View(), folder / "source.png"));
    const std::string source = folder / "source.png";
    struct Case {
        const char* coder;  // ImageMagick's name for the layout
        const char* name;
        const char* options;  // further ImageMagick options making the layout
    };
    const Case cases[] = {
        {"bmp3", "palette.bmp", "-colors 16 -type Palette"},
        {"bmp3", "two.bmp", "-monochrome"},
        {"bmp", "alpha.bmp", "-alpha on -define bmp:format=bmp4"},
        {"png", "grey.png", "-colorspace Gray"},
        {"png48", "deep.png", ""},
        {"png", "interlaced.png", "-interlace PNG"},
        {"png32", "alpha.png", "-alpha on"},
        {"png8", "indexed.png", "-colors 16"},
        {"jpg", "grey.jpg", "-colorspace Gray"},
        {"jpg", "progressive.jpg", "-interlace JPEG -quality 95"},
        {"tif", "strips.tif", "-compress Zip"},
        {"tif", "tiles.tif", "-define tiff:tile-geometry=16x16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / c.name;
        RunCommand("convert '" + source + "' " + c.options + " '" + c.coder + ":" + file + "'");
        ASSERT_TRUE(std::filesystem::exists(file));
        Bitmap loaded;
        ASSERT_TRUE(control.LoadImage(file, loaded)) << control.LastError();
        EXPECT_EQ(loaded.width, 37);
        EXPECT_EQ(loaded.height, 23);
        // The independent reader's view of the same file is the reference.
        const double error = MeanError(Packed(loaded), DecodeWithMagick(file));
        EXPECT_LT(error, 0.5);
    }
}

TEST(ImageFileLoad, DamagedOrForeignFilesFailWithATextAndNoImage) {
    TempFolder folder;
    const TestImage image(64, 48);
    ImageFile control;
    std::vector<std::pair<std::string, std::string>> files = {
        {"missing.bmp", ""},
        {"empty.bmp", ""},
        {"one-byte.bmp", "B"},
        {"text.png", "hello, this is not an image"},
    };
    for (ImageType type : {ImageType::Bmp, ImageType::Png, ImageType::Jpeg, ImageType::Tiff}) {
        const std::string whole = folder / "whole";
        ASSERT_TRUE(control.SaveImage(type, image.View(), whole));
        const std::string bytes = ReadFile(whole);
        files.push_back({"cut-" + std::to_string(static_cast<int>(type)), bytes.substr(0, bytes.size() / 2)});
        files.push_back({"header-" + std::to_string(static_cast<int>(type)), bytes.substr(0, 12)});
    }
    // A BMP header announcing 100000 x 100000 pixels must not make the loader try to hold them.
    std::string huge(54, '\0');
    huge[0] = 'B';
    huge[1] = 'M';
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) huge[at + i] = char(v >> (8 * i));
    };
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    huge[26] = 1;
    huge[28] = 24;
    files.push_back({"huge.bmp", huge});
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        if (name != "missing.bmp") WriteFile(folder / name, bytes);
        Bitmap loaded;
        loaded.width = 7;
        EXPECT_FALSE(control.LoadImage(folder / name, loaded));
        EXPECT_FALSE(control.LastError().empty());
        EXPECT_EQ(loaded.width, 0);
        EXPECT_TRUE(loaded.pixels.empty());
    }
}

}  // namespace
