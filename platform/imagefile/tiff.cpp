// TIFF through libtiff: the multi-page writer (also behind single-page saves) and the reader.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <tiffio.h>
#include <vector>

#include "platform/imagefile/codecs.h"
#include "platform/imagefile/staged_file.h"

namespace platform::imagefile {

namespace {

using detail::StagedFile;

// libtiff's messages go to the text of the handle that raised them instead of stderr.
int KeepTiffError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
    auto* text = static_cast<std::string*>(userData);
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    if (text->empty()) {
        *text = (module != nullptr && *module != '\0') ? std::string(module) + ": " + message : message;
    }
    return 1;
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffOptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Opens path with libtiff reporting into errorText, which must outlive the handle.
TIFF* OpenTiff(const std::string& path, const char* mode, std::string& errorText) {
    std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, &errorText);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, nullptr);
    return TIFFOpenExt(path.c_str(), mode, options.get());
}

bool IsBilevel(TiffCompression compression) {
    return compression == TiffCompression::CcittRle || compression == TiffCompression::CcittFax3 ||
           compression == TiffCompression::CcittFax4;
}

std::uint16_t TiffCompressionTag(TiffCompression compression) {
    switch (compression) {
        case TiffCompression::None: return COMPRESSION_NONE;
        case TiffCompression::Lzw: return COMPRESSION_LZW;
        case TiffCompression::CcittRle: return COMPRESSION_CCITTRLE;
        case TiffCompression::CcittFax3: return COMPRESSION_CCITTFAX3;
        case TiffCompression::CcittFax4: return COMPRESSION_CCITTFAX4;
        case TiffCompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
        case TiffCompression::Jpeg: return COMPRESSION_JPEG;
    }
    return COMPRESSION_LZW;
}

// One row as 1-bit "min-is-white" pixels, the fax convention: a set bit is a dark pixel.
void PackBilevelRow(const std::uint8_t* rgb, int width, std::uint8_t* bits) {
    std::memset(bits, 0, (static_cast<std::size_t>(width) + 7) / 8);
    for (int x = 0; x < width; ++x) {
        const unsigned luma = (299u * rgb[3 * x] + 587u * rgb[3 * x + 1] + 114u * rgb[3 * x + 2]) / 1000u;
        if (luma < 128) {
            bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

}  // namespace

struct TiffWriter::Impl {
    StagedFile staged;
    TIFF* tiff = nullptr;
    TiffCompression compression = TiffCompression::Lzw;
    int quality = 75;
    int pages = 0;
    bool open = false;
    std::string lastError;
    std::string libraryError;  // filled by libtiff's handler while the handle is open

    ~Impl() { CloseHandle(); }

    void CloseHandle() {
        if (tiff != nullptr) {
            TIFFClose(tiff);
            tiff = nullptr;
        }
    }

    bool Fail(const std::string& what) {
        lastError = libraryError.empty() ? what : what + ": " + libraryError;
        CloseHandle();
        staged.Discard();
        open = false;
        pages = 0;
        return false;
    }

    bool SetPageTags(const BitmapView& page) {
        const bool bilevel = IsBilevel(compression);
        const std::uint64_t rowBytes = bilevel ? (std::uint64_t{static_cast<std::uint32_t>(page.width)} + 7) / 8
                                               : std::uint64_t{static_cast<std::uint32_t>(page.width)} * 3;
        // Strips of about 256 KiB: long enough for LZW and Deflate to find their runs.
        std::uint32_t rowsPerStrip = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (256 * 1024) / rowBytes));
        if (compression == TiffCompression::Jpeg) {
            rowsPerStrip = std::max<std::uint32_t>(16, rowsPerStrip / 16 * 16);
        }
        bool ok = TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
                  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width)) &&
                  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height)) &&
                  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tiff, TIFFTAG_COMPRESSION, TiffCompressionTag(compression)) &&
                  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(detail::RecordedDpi(page.dpiX))) &&
                  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(detail::RecordedDpi(page.dpiY))) &&
                  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (bilevel) {
            ok = ok && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                 TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        } else {
            ok = ok && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
            if (compression == TiffCompression::Jpeg) {
                ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
                     TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) &&
                     TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
            } else {
                ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
                if (compression == TiffCompression::Lzw || compression == TiffCompression::Deflate) {
                    ok = ok && TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
                }
            }
        }
        return ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    }
};

TiffWriter::TiffWriter() : impl_(std::make_unique<Impl>()) {}
TiffWriter::~TiffWriter() = default;

int TiffWriter::PageCount() const { return impl_->pages; }

const std::string& TiffWriter::LastError() const { return impl_->lastError; }

bool TiffWriter::Open(const std::string& path, TiffCompression compression, int quality) {
    Impl& w = *impl_;
    w.lastError.clear();
    if (w.open) {
        w.lastError = "A TIFF file is already being written";
        return false;
    }
    try {
        if (!w.staged.Create(path, w.lastError)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        w.lastError = "Not enough memory to start " + path;
        return false;
    }
    w.compression = compression;
    w.quality = std::clamp(quality, 1, 100);
    w.pages = 0;
    w.libraryError.clear();
    w.open = true;
    return true;
}

bool TiffWriter::AppendPage(const BitmapView& page) {
    Impl& w = *impl_;
    w.lastError.clear();
    if (!w.open) {
        w.lastError = "No TIFF file is being written";
        return false;
    }
    try {
        std::string viewError;
        if (!detail::CheckView(page, viewError)) {
            return w.Fail(viewError);
        }
        const bool bilevel = IsBilevel(w.compression);
        if (w.tiff == nullptr) {
            // Classic TIFF counts offsets in 32 bits; a first page that alone nears that limit
            // starts a BigTIFF file instead.
            const std::uint64_t rawBytes =
                std::uint64_t{static_cast<std::uint32_t>(page.width)} * static_cast<std::uint32_t>(page.height) * 3;
            w.tiff = OpenTiff(w.staged.Path(), rawBytes >= (std::uint64_t{1} << 31) ? "w8" : "w", w.libraryError);
            if (w.tiff == nullptr) {
                return w.Fail("Cannot create the TIFF file");
            }
        }
        if (!w.SetPageTags(page)) {
            return w.Fail("Cannot describe the TIFF page");
        }
        const std::size_t rowBytes =
            bilevel ? (static_cast<std::size_t>(page.width) + 7) / 8 : static_cast<std::size_t>(page.width) * 3;
        // libtiff may encode in place (the predictor differences the row it is given), so each
        // row goes through a scratch copy and the caller's pixels stay untouched.
        std::vector<std::uint8_t> row(rowBytes);
        for (int r = 0; r < page.height; ++r) {
            if (bilevel) {
                PackBilevelRow(detail::Row(page, r), page.width, row.data());
            } else {
                std::memcpy(row.data(), detail::Row(page, r), rowBytes);
            }
            if (TIFFWriteScanline(w.tiff, row.data(), static_cast<std::uint32_t>(r), 0) < 0) {
                return w.Fail("Cannot write the TIFF page");
            }
        }
        if (!TIFFWriteDirectory(w.tiff)) {
            return w.Fail("Cannot write the TIFF page");
        }
        ++w.pages;
        return true;
    } catch (const std::bad_alloc&) {
        return w.Fail("Not enough memory to write the TIFF page");
    }
}

bool TiffWriter::Finish() {
    Impl& w = *impl_;
    w.lastError.clear();
    if (!w.open) {
        w.lastError = "No TIFF file is being written";
        return false;
    }
    if (w.pages == 0) {
        return w.Fail("The TIFF file has no page");
    }
    if (!TIFFFlush(w.tiff)) {
        return w.Fail("Cannot complete the TIFF file");
    }
    w.CloseHandle();
    w.open = false;
    w.pages = 0;
    try {
        return w.staged.Commit(w.lastError);
    } catch (const std::bad_alloc&) {
        w.staged.Discard();
        w.lastError = "Not enough memory to complete the TIFF file";
        return false;
    }
}

namespace detail {

bool ReadTiff(const std::string& path, Bitmap& out, std::string& error) {
    std::string libraryError;
    struct Closer {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };
    std::unique_ptr<TIFF, Closer> tiff(OpenTiff(path, "r", libraryError));
    if (!tiff) {
        error = path + " is not a readable TIFF image" + (libraryError.empty() ? "" : ": " + libraryError);
        return false;
    }
    char message[1024] = {};
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) {
        error = path + " cannot be read: " + message;
        return false;
    }
    struct ReaderEnd {
        TIFFRGBAImage* reader;
        ~ReaderEnd() { TIFFRGBAImageEnd(reader); }
    } end{&reader};
    if (!AllocateBitmap(reader.width, reader.height, out, error)) {
        return false;
    }
    float resolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &resolution)) {
        out.dpiX = resolution * perInch;
    }
    if (TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &resolution)) {
        out.dpiY = resolution * perInch;
    }
    // Bands of rows keep the 4-byte RGBA buffer small whatever the page size.
    reader.req_orientation = ORIENTATION_TOPLEFT;
    const std::uint32_t width = reader.width;
    const auto band =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (std::uint64_t{4} << 20) / (std::uint64_t{width} * 4)));
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * band);
    for (std::uint32_t top = 0; top < reader.height; top += band) {
        const std::uint32_t rows = std::min(band, reader.height - top);
        reader.row_offset = static_cast<int>(top);
        if (!TIFFRGBAImageGet(&reader, rgba.data(), width, rows)) {
            error = path + " is damaged" + (libraryError.empty() ? "" : ": " + libraryError);
            return false;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::uint8_t* dest = out.pixels.data() + static_cast<std::size_t>(top + r) * out.stride;
            const std::uint32_t* source = rgba.data() + static_cast<std::size_t>(r) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                dest[3 * x] = static_cast<std::uint8_t>(TIFFGetR(source[x]));
                dest[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(source[x]));
                dest[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetB(source[x]));
            }
        }
    }
    return true;
}

}  // namespace detail

}  // namespace platform::imagefile
