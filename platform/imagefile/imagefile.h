#pragma once
// The imaging control: loads an image file into a bitmap and saves a bitmap in one of the eleven
// output types. Pixels are always 8-bit RGB (3 bytes per pixel, rows top-down).
//
// Every save writes an exclusive temporary file beside the target and renames it over the target
// only once it is complete, so a failed or refused save leaves neither a half-written image under
// the target's name nor a temporary file behind (an existing target stays as it was). Dimensions a
// format cannot hold are refused before anything is written. Sizes are computed in 64 bits.
// No call throws: failures return false (or an empty object) and set LastError() to a text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::imagefile {

// The job's image output codes.
enum class ImageType : int {
    Jpeg = 1,
    Bmp = 2,
    Tiff = 3,
    Gif = 4,
    Emf = 5,  // the page as one 24-bit bitmap record
    J2k = 6,  // a bare JPEG 2000 codestream
    Pcx = 7,
    Png = 8,
    Ras = 9,  // Sun raster
    Tga = 10,
    Wmf = 11,  // placeable metafile holding the page as one 24-bit bitmap record
};

// A page somebody else owns (a renderer's pixmap, a Bitmap): width x height RGB pixels, row r at
// pixels + r * stride (stride >= 3 * width). A resolution of 0 or less is written as 96 dpi where a
// format records one.
struct BitmapView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    double dpiX = 0;
    double dpiY = 0;
};

// An image owned in memory: tightly packed rows (stride == 3 * width). dpiX/dpiY are 0 when the
// file recorded no resolution.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    double dpiX = 0;
    double dpiY = 0;
    std::vector<std::uint8_t> pixels;

    BitmapView View() const { return {pixels.data(), width, height, stride, dpiX, dpiY}; }
};

// TIFF compressions. The CCITT ones store one bit per pixel (each pixel black or white by its
// brightness); JPEG uses the quality; the others are lossless.
enum class TiffCompression {
    None,
    Lzw,
    CcittRle,
    CcittFax3,
    CcittFax4,
    Deflate,
    Jpeg,
};

// The image-options record's compression index: 0 none, 1 LZW, 2 RLE, 3 CCITT3, 4 CCITT4; any
// other index gives the default (LZW).
TiffCompression TiffCompressionFromIndex(int index);

// The control. One instance per thread; it keeps its settings between calls.
class ImageFile {
public:
    ImageFile();
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Quality 1 (smallest file) to 100 (best) for JPEG, J2K (100 is lossless) and JPEG-compressed
    // TIFF; values outside 1 to 100 are clamped. Starts at 75.
    void SetQuality(int quality);
    int Quality() const;

    // Compression of TIFF files saved by SaveImage. Starts at LZW.
    void SetTiffCompression(TiffCompression compression);
    TiffCompression GetTiffCompression() const;

    // Reads a BMP, JPEG, PNG or TIFF file (the first page), recognised by its content whatever its
    // extension, into out. False (out emptied) when the file cannot be read, is of another kind, is
    // damaged, or is too large to hold in memory.
    bool LoadImage(const std::string& path, Bitmap& out);

    // Writes the image as type to path (replacing a file already there). False when the type is
    // not one of the eleven, the view is empty or inconsistent, the format cannot hold its size,
    // or the file cannot be written.
    bool SaveImage(ImageType type, const BitmapView& image, const std::string& path);

    // Text of the last failure; empty after a call that succeeded.
    const std::string& LastError() const;
    // The system's error number behind the last failed save (ENOSPC for a full disk), 0 when the
    // system refused nothing or the last call succeeded.
    int LastSystemError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One TIFF page compressed ahead of its turn, for TiffWriter::AppendEncodedPage. Compressing is
// the costly part of writing a page and needs no writer, so several threads may each compress a
// run of one page's strips at once (each into a piece of its own) while one writer appends whole
// pages in order. A page cut into pieces and joined again holds exactly the strips one Encode of
// the whole page gives, so the file does not depend on how the work was shared. Only the lossless
// byte-oriented compressions can be encoded ahead (None, LZW, Deflate); the others need the
// writer's own codec state.
class EncodedTiffPage {
public:
    EncodedTiffPage();
    ~EncodedTiffPage();
    EncodedTiffPage(EncodedTiffPage&&) noexcept;
    EncodedTiffPage& operator=(EncodedTiffPage&&) noexcept;

    static bool CanEncode(TiffCompression compression);

    // The number of strips the page is cut into under compression (0 for an empty page).
    static int StripCount(int width, int height, TiffCompression compression);

    // Compresses strips firstStrip .. firstStrip + stripCount - 1 of page into this object, which
    // then holds that run alone. False (LastError set, the object emptied) when the compression
    // cannot be encoded ahead, the run lies outside the page, the view is inconsistent or memory
    // runs out. Any thread; the object must not be shared while it runs.
    bool Encode(const BitmapView& page, TiffCompression compression, int firstStrip, int stripCount);

    // Appends the strips of next, the run that follows this object's own on the same page. False
    // when next is not that run; next is left empty either way.
    bool Join(EncodedTiffPage&& next);

    // True when the object holds every strip of its page.
    bool IsWhole() const;
    // Bytes of compressed data held.
    std::size_t Bytes() const;
    const std::string& LastError() const;

private:
    friend class TiffWriter;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A multi-page TIFF written page by page. Pages go into a temporary file beside the target; Finish
// renames it over the target. Destroying the writer, or a failed call, before Finish discards the
// temporary file and leaves the target as it was.
class TiffWriter {
public:
    TiffWriter();
    ~TiffWriter();
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;

    // Starts a file for path. quality is used only by TiffCompression::Jpeg (clamped to 1..100).
    // False when a writer is already open or the temporary file cannot be created.
    bool Open(const std::string& path, TiffCompression compression = TiffCompression::Lzw, int quality = 75);

    // Adds one page. After a failure the writer is closed and the file discarded.
    bool AppendPage(const BitmapView& page);

    // Adds a page compressed ahead (whole, and with the compression the writer was opened with).
    // After a failure the writer is closed and the file discarded.
    bool AppendEncodedPage(const EncodedTiffPage& page);

    // Completes the file and puts it in place. False (and the file discarded) when no page was
    // added or the file cannot be completed.
    bool Finish();

    int PageCount() const;
    const std::string& LastError() const;
    // As ImageFile::LastSystemError, for the last failed call.
    int LastSystemError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::imagefile
