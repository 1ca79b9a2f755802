// TIFF through libtiff: the multi-page writer (also behind single-page saves) and the reader.
#include <algorithm>
#include <cerrno>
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
    // libtiff writes with plain system calls and reports a refused one straight away, so errno
    // still holds its cause; each writing call clears errno first, so no older error is taken.
    if (errno != 0 && detail::SystemWriteError() == 0) detail::SystemWriteError() = errno;
    // The handle's user data is the std::string given when it was opened: errorText in OpenTiff,
    // or libraryError in Encode.
    auto* text = static_cast<std::string*>(userData);
    char message[512];
    // vsnprintf cuts a longer message to 511 characters plus the terminator, so the stack buffer
    // cannot overflow.
    std::vsnprintf(message, sizeof message, format, arguments);
    // Only the first message per handle is kept; later ones from the same handle are dropped, so
    // the text names the earliest report.
    if (text->empty()) {
        *text = (module != nullptr && *module != '\0') ? std::string(module) + ": " + message : message;
    }
    return 1;
}

// Warnings are discarded entirely; the handle's user data is not touched.
int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets a unique_ptr free the open options on every return path.
struct TiffOptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Opens path with libtiff reporting into errorText, which must outlive the handle.
TIFF* OpenTiff(const std::string& path, const char* mode, std::string& errorText) {
    // The options are freed when this function returns, whether or not TIFFOpenExt succeeded.
    std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) {
        // Returns null with errorText still empty, so callers fall back on their own wording.
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, &errorText);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, nullptr);
    // The mode is passed through unchanged: "r" to read, "w" for classic TIFF, "w8" for BigTIFF.
    return TIFFOpenExt(path.c_str(), mode, options.get());
}

// True for the three CCITT schemes; pages using them are written as 1-bit rows packed by
// PackBilevelRow.
bool IsBilevel(TiffCompression compression) {
    return compression == TiffCompression::CcittRle || compression == TiffCompression::CcittFax3 ||
           compression == TiffCompression::CcittFax4;
}

// The return after the switch covers values outside the named enumerators and falls back to LZW.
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
    // Clears the whole packed row first, so padding bits past the width stay 0 (white); width 10
    // clears (10+7)/8 = 2 bytes.
    std::memset(bits, 0, (static_cast<std::size_t>(width) + 7) / 8);
    for (int x = 0; x < width; ++x) {
        // Weights 299, 587 and 114 sum to 1000, so luma stays within 0..255. White (255,255,255)
        // gives 255 and stays clear; pure red (255,0,0) gives 76 and becomes a dark bit.
        const unsigned luma = (299u * rgb[3 * x] + 587u * rgb[3 * x + 1] + 114u * rgb[3 * x + 2]) / 1000u;
        if (luma < 128) {
            // The leftmost pixel is the top bit: x = 9 sets 0x40 in bits[1].
            bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

// Strips of about 256 KiB: long enough for LZW and Deflate to find their runs.
std::uint32_t RowsPerStrip(int width, TiffCompression compression) {
    // Example: width 1000 RGB gives 3000-byte rows and 262144 / 3000 = 87 rows per strip; bilevel
    // width 1000 gives 125-byte rows and 2097 rows.
    const bool bilevel = IsBilevel(compression);
    const std::uint64_t rowBytes = bilevel ? (std::uint64_t{static_cast<std::uint32_t>(width)} + 7) / 8
                                           : std::uint64_t{static_cast<std::uint32_t>(width)} * 3;
    auto rowsPerStrip =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (256 * 1024) / std::max<std::uint64_t>(1, rowBytes)));
    if (compression == TiffCompression::Jpeg) {
        // JPEG strips are rounded down to a multiple of 16 rows, with at least 16: 87 becomes 80,
        // and 10 becomes 16.
        rowsPerStrip = std::max<std::uint32_t>(16, rowsPerStrip / 16 * 16);
    }
    return rowsPerStrip;
}

// Returns false at the first TIFFSetField that fails, since && stops there. The writer and the
// ahead-of-time encoder both call it, so both use the same rows per strip and the same strip
// layout.
bool SetTiffPageTags(TIFF* tiff, int width, int height, double dpiX, double dpiY, TiffCompression compression,
                     int quality) {
    const bool bilevel = IsBilevel(compression);
    bool ok = TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
              TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, TiffCompressionTag(compression)) &&
              TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(detail::RecordedDpi(dpiX))) &&
              TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(detail::RecordedDpi(dpiY))) &&
              TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (bilevel) {
        // Bilevel pages have one 1-bit sample per pixel, min-is-white, matching PackBilevelRow's
        // set-bit-is-dark rule.
        ok = ok && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    } else {
        ok = ok && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        if (compression == TiffCompression::Jpeg) {
            // JPEG pages are stored as YCbCr while JPEGCOLORMODE_RGB lets callers still pass RGB
            // scanlines; quality is clamped to 1..100.
            ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
                 TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) &&
                 TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
        } else {
            ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            if (compression == TiffCompression::Lzw || compression == TiffCompression::Deflate) {
                // The horizontal predictor stores each sample as its difference from the left
                // neighbour, which helps LZW and Deflate on flat areas.
                ok = ok && TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            }
        }
    }
    // Rows per strip is set last and comes from RowsPerStrip, the same function StripCount uses.
    return ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(width, compression));
}

// A file in memory for libtiff, which compresses a page's strips into it. The callbacks run inside
// libtiff's C code, so they report failure by their result and never throw.
struct MemoryFile {
    // Grows as libtiff writes; position may pass the end after a seek.
    std::vector<std::uint8_t> data;
    std::uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    // A negative size, or a read at or past the end, returns 0 bytes.
    if (size < 0 || file->position >= file->data.size()) return 0;
    const auto count =
        static_cast<tmsize_t>(std::min<std::uint64_t>(std::uint64_t(size), file->data.size() - file->position));
    std::memcpy(buffer, file->data.data() + file->position, static_cast<std::size_t>(count));
    file->position += static_cast<std::uint64_t>(count);
    return count;
}

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0) return -1;
    try {
        // resize zero-fills any gap left by a seek past the end before the copy.
        const std::uint64_t end = file->position + static_cast<std::uint64_t>(size);
        if (end > file->data.size()) file->data.resize(end);
    } catch (...) {
        return -1;
    }
    std::memcpy(file->data.data() + file->position, buffer, static_cast<std::size_t>(size));
    file->position += static_cast<std::uint64_t>(size);
    return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    // Any whence other than SEEK_CUR or SEEK_END is treated as SEEK_SET, with a base of 0.
    const std::uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->data.size() : 0;
    file->position = base + offset;
    return file->position;
}

// Closing releases nothing; Encode's MemoryFile owns the buffer and outlives the handle.
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Returning 0 refuses mapping, so libtiff falls back on MemoryRead.
int MemoryMap(thandle_t, void**, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, void*, toff_t) {}

}  // namespace

// Holds one multi-page file from Open to Finish: the staged target, the libtiff handle opened at
// the first page, the settings chosen at Open, the page count and the last error.
struct TiffWriter::Impl {
    StagedFile staged;
    TIFF* tiff = nullptr;
    TiffCompression compression = TiffCompression::Lzw;
    int quality = 75;
    int pages = 0;
    // True from a successful Open until Finish or any Fail.
    bool open = false;
    std::string lastError;
    // Copied from SystemWriteError when a call fails; LastSystemError reports it only while
    // lastError is set.
    int systemError = 0;
    std::string libraryError;  // filled by libtiff's handler while the handle is open

    // Each writing call starts with no system error known.
    void Begin() {
        // Clearing errno and SystemWriteError here means KeepTiffError can only pick up an errno
        // from this call.
        lastError.clear();
        systemError = 0;
        detail::SystemWriteError() = 0;
        errno = 0;
    }

    // The body runs before the members are destroyed, so the handle is closed before staged's
    // destructor removes its folder.
    ~Impl() { CloseHandle(); }

    void CloseHandle() {
        if (tiff != nullptr) {
            // TIFFClose may write pending data and can report further errors into libraryError.
            TIFFClose(tiff);
            tiff = nullptr;
        }
    }

    bool Fail(const std::string& what) {
        // For example, "Cannot write the TIFF page: " followed by libtiff's first message.
        lastError = libraryError.empty() ? what : what + ": " + libraryError;
        // Before closing: the handle's last flush may fail too and must not change the cause.
        systemError = detail::SystemWriteError();
        CloseHandle();
        // Removes the partial file with its folder; the target is never touched.
        staged.Discard();
        open = false;
        // After any failure the writer is closed, and a new Open is needed before more pages.
        pages = 0;
        return false;
    }

    bool SetPageTags(const BitmapView& page) {
        return SetTiffPageTags(tiff, page.width, page.height, page.dpiX, page.dpiY, compression, quality);
    }

    // Opens the file for its first page; a page that alone nears classic TIFF's 32-bit offsets
    // starts a BigTIFF file instead.
    bool OpenHandleFor(int width, int height) {
        // The handle is opened once per file, at the first page; later pages reuse it and add
        // directories.
        if (tiff != nullptr) return true;
        const std::uint64_t rawBytes =
            std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) * 3;
        // Only the first page decides: 16384x16384 is 805,306,368 bytes and stays classic, while
        // 30000x30000 is 2.7e9, at least 2^31, and opens with "w8".
        tiff = OpenTiff(staged.Path(), rawBytes >= (std::uint64_t{1} << 31) ? "w8" : "w", libraryError);
        return tiff != nullptr;
    }
};

TiffWriter::TiffWriter() : impl_(std::make_unique<Impl>()) {}
TiffWriter::~TiffWriter() = default;

int TiffWriter::PageCount() const { return impl_->pages; }

const std::string& TiffWriter::LastError() const { return impl_->lastError; }

// Returns 0 after a successful call, because Begin cleared lastError.
int TiffWriter::LastSystemError() const { return impl_->lastError.empty() ? 0 : impl_->systemError; }

bool TiffWriter::Open(const std::string& path, TiffCompression compression, int quality) {
    Impl& w = *impl_;
    w.Begin();
    // A second Open while a file is open is refused, and the open file is left as it was.
    if (w.open) {
        w.lastError = "A TIFF file is already being written";
        return false;
    }
    try {
        if (!w.staged.Create(path, w.lastError)) {
            // StagedFile::Create sets SystemWriteError when the private folder cannot be made.
            w.systemError = detail::SystemWriteError();
            return false;
        }
    } catch (const std::bad_alloc&) {
        w.lastError = "Not enough memory to start " + path;
        return false;
    }
    w.compression = compression;
    // Quality matters only to JPEG pages.
    w.quality = std::clamp(quality, 1, 100);
    w.pages = 0;
    // libraryError is where the handle opened at the first page will report.
    w.libraryError.clear();
    w.open = true;
    return true;
}

bool TiffWriter::AppendPage(const BitmapView& page) {
    Impl& w = *impl_;
    w.Begin();
    if (!w.open) {
        w.lastError = "No TIFF file is being written";
        return false;
    }
    try {
        std::string viewError;
        // A rejected view ends the whole file, not just this page: Fail discards what was written.
        if (!detail::CheckView(page, viewError)) {
            return w.Fail(viewError);
        }
        // Compression is fixed for every page of the file at Open.
        const bool bilevel = IsBilevel(w.compression);
        if (!w.OpenHandleFor(page.width, page.height)) {
            return w.Fail("Cannot create the TIFF file");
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
            // Rows go in order from 0 to height-1; sample 0 because the planes are contiguous.
            if (TIFFWriteScanline(w.tiff, row.data(), static_cast<std::uint32_t>(r), 0) < 0) {
                return w.Fail("Cannot write the TIFF page");
            }
        }
        // TIFFWriteDirectory ends this page's directory, so the next page's tags start a new one.
        if (!TIFFWriteDirectory(w.tiff)) {
            return w.Fail("Cannot write the TIFF page");
        }
        ++w.pages;
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc from the scratch row or the strings also ends the file.
        return w.Fail("Not enough memory to write the TIFF page");
    }
}

struct EncodedTiffPage::Impl {
    // A run of strips as libtiff wrote it into memory: the buffer is kept whole (header and
    // directory included), so no strip is copied after it was compressed.
    struct Run {
        // The whole in-memory TIFF; offsets and lengths locate each compressed strip inside it.
        std::vector<std::uint8_t> file;
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint64_t> lengths;
    };
    int width = 0;
    int height = 0;
    double dpiX = 0;
    double dpiY = 0;
    TiffCompression compression = TiffCompression::Lzw;
    // Index of the first held strip among the whole page's strips.
    int firstStrip = 0;
    int strips = 0;  // held, over every run
    // Sum of the compressed strip lengths only, not of the buffer sizes.
    std::size_t bytes = 0;
    std::vector<Run> runs;
    std::string lastError;

    void Clear() {
        // Assigning an empty vector releases the buffers themselves.
        runs = {};
        // dpi, compression and lastError are kept; zero strips makes IsWhole false and Join
        // refuse.
        width = height = firstStrip = strips = 0;
        bytes = 0;
    }
    bool Fail(const std::string& what) {
        Clear();
        lastError = what;
        return false;
    }
};

EncodedTiffPage::EncodedTiffPage() : impl_(std::make_unique<Impl>()) {}
EncodedTiffPage::~EncodedTiffPage() = default;
EncodedTiffPage::EncodedTiffPage(EncodedTiffPage&&) noexcept = default;
EncodedTiffPage& EncodedTiffPage::operator=(EncodedTiffPage&&) noexcept = default;

// Encode copies 3-byte RGB rows only, so the bilevel CCITT schemes and JPEG are refused.
bool EncodedTiffPage::CanEncode(TiffCompression compression) {
    return compression == TiffCompression::None || compression == TiffCompression::Lzw ||
           compression == TiffCompression::Deflate;
}

int EncodedTiffPage::StripCount(int width, int height, TiffCompression compression) {
    // Empty or negative sizes have no strips.
    if (width <= 0 || height <= 0) return 0;
    const std::uint32_t rows = RowsPerStrip(width, compression);
    // Rounds up: height 200 with 87 rows per strip gives 3 strips.
    return static_cast<int>((static_cast<std::uint32_t>(height) + rows - 1) / rows);
}

bool EncodedTiffPage::Encode(const BitmapView& page, TiffCompression compression, int firstStrip, int stripCount) {
    Impl& e = *impl_;
    e.Clear();
    e.lastError.clear();
    if (!CanEncode(compression)) return e.Fail("This TIFF compression cannot be encoded ahead");
    std::string viewError;
    if (!detail::CheckView(page, viewError)) return e.Fail(viewError);
    const int strips = StripCount(page.width, page.height, compression);
    // Written as firstStrip > strips - stripCount so that a sum cannot overflow. With 3 strips,
    // first 2 count 1 passes; first 2 count 2 fails because 2 > 1.
    if (firstStrip < 0 || stripCount < 1 || firstStrip > strips - stripCount) {
        return e.Fail("The strips asked for lie outside the page");
    }
    const std::uint32_t rowsPerStrip = RowsPerStrip(page.width, compression);
    // Example: strip 2 at 87 rows per strip starts at row 174.
    const auto firstRow = static_cast<int>(static_cast<std::uint64_t>(firstStrip) * rowsPerStrip);
    // The last run may be short: height 200, first row 174, one strip gives min(26, 87) = 26 rows.
    const int rows = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(page.height - firstRow),
                                                              std::uint64_t(stripCount) * rowsPerStrip));
    try {
        // The run is written as a page of its own, as tall as the run, into memory: with the same
        // rows per strip its strips are the whole page's strips, byte for byte.
        MemoryFile file;
        Impl::Run run;
        std::string libraryError;
        // Adds libtiff's first message, if it gave one, to the failure text.
        const auto failed = [&](const std::string& what) {
            return e.Fail(libraryError.empty() ? what : what + ": " + libraryError);
        };
        {
            std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
            if (!options) return e.Fail("Not enough memory to encode the TIFF page");
            TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, &libraryError);
            TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, nullptr);
            struct Closer {
                void operator()(TIFF* tiff) const { TIFFClose(tiff); }
            };
            // Always BigTIFF in memory, so strip offsets are 64-bit whatever the run's size.
            std::unique_ptr<TIFF, Closer> tiff(TIFFClientOpenExt("memory", "w8", &file, MemoryRead, MemoryWrite,
                                                                 MemorySeek, MemoryClose, MemorySize, MemoryMap,
                                                                 MemoryUnmap, options.get()));
            if (!tiff) return failed("Cannot encode the TIFF page");
            // Quality 75 is passed only because the signature needs a value; JPEG is refused by
            // CanEncode.
            if (!SetTiffPageTags(tiff.get(), page.width, rows, page.dpiX, page.dpiY, compression, 75)) {
                return failed("Cannot describe the TIFF page");
            }
            // libtiff may encode in place (the predictor differences the row it is given), so each
            // row goes through a scratch copy and the caller's pixels stay untouched.
            const std::size_t rowBytes = static_cast<std::size_t>(page.width) * 3;
            std::vector<std::uint8_t> row(rowBytes);
            for (int r = 0; r < rows; ++r) {
                std::memcpy(row.data(), detail::Row(page, firstRow + r), rowBytes);
                if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(r), 0) < 0) {
                    return failed("Cannot encode the TIFF page");
                }
            }
            // Flushing makes libtiff compress and write the last, possibly partial strip, so every
            // strip's offset and byte count exist before they are read.
            if (!TIFFFlushData(tiff.get())) return failed("Cannot encode the TIFF page");
            run.offsets.resize(static_cast<std::size_t>(stripCount));
            run.lengths.resize(static_cast<std::size_t>(stripCount));
            for (int strip = 0; strip < stripCount; ++strip) {
                // Strip indices here run from 0 within the run's own page and stand for firstStrip
                // plus that index in the whole page.
                run.offsets[strip] = TIFFGetStrileOffset(tiff.get(), static_cast<std::uint32_t>(strip));
                run.lengths[strip] = TIFFGetStrileByteCount(tiff.get(), static_cast<std::uint32_t>(strip));
            }
        }
        for (int strip = 0; strip < stripCount; ++strip) {
            // Each strip must be non-empty and lie inside the buffer, since AppendEncodedPage
            // hands these bytes to libtiff as they are.
            if (run.lengths[strip] == 0 || run.offsets[strip] + run.lengths[strip] > file.data.size()) {
                return failed("Cannot encode the TIFF page");
            }
            e.bytes += run.lengths[strip];
        }
        // The buffer is moved, not copied, into the run.
        run.file = std::move(file.data);
        e.runs.push_back(std::move(run));
    } catch (const std::bad_alloc&) {
        return e.Fail("Not enough memory to encode the TIFF page");
    }
    // Page fields are set only on success; each failure has already cleared them.
    e.width = page.width;
    e.height = page.height;
    e.dpiX = page.dpiX;
    e.dpiY = page.dpiY;
    e.compression = compression;
    e.firstStrip = firstStrip;
    e.strips = stripCount;
    return true;
}

bool EncodedTiffPage::Join(EncodedTiffPage&& next) {
    Impl& e = *impl_;
    Impl& n = *next.impl_;
    // Requires the same size and compression and strips that continue exactly where this page's
    // end; dpi is not compared.
    const bool follows = e.strips > 0 && n.strips > 0 && e.width == n.width && e.height == n.height &&
                         e.compression == n.compression && n.firstStrip == e.firstStrip + e.strips;
    bool joined = false;
    if (follows) {
        try {
            // push_back may throw while growing; Fail then clears this page too.
            for (Impl::Run& run : n.runs) e.runs.push_back(std::move(run));
            e.strips += n.strips;
            e.bytes += n.bytes;
            joined = true;
        } catch (const std::bad_alloc&) {
            e.Fail("Not enough memory to encode the TIFF page");
        }
    } else {
        e.lastError = "The strips do not follow on";
    }
    // next is emptied whether or not it was joined.
    n.Clear();
    return joined;
}

bool EncodedTiffPage::IsWhole() const {
    const Impl& e = *impl_;
    // Whole means starting at strip 0 and holding all of them: runs 0..1 and 2 joined give 3 of 3.
    return e.firstStrip == 0 && e.strips > 0 && e.strips == StripCount(e.width, e.height, e.compression);
}

std::size_t EncodedTiffPage::Bytes() const { return impl_->bytes; }

const std::string& EncodedTiffPage::LastError() const { return impl_->lastError; }

bool TiffWriter::AppendEncodedPage(const EncodedTiffPage& page) {
    Impl& w = *impl_;
    w.Begin();
    if (!w.open) {
        w.lastError = "No TIFF file is being written";
        return false;
    }
    const EncodedTiffPage::Impl& e = *page.impl_;
    // The page's compression must match the file's; an encoded page ends the file on mismatch, as
    // other failures do.
    if (!page.IsWhole() || e.compression != w.compression) {
        return w.Fail("The encoded TIFF page is not whole or not of this file's compression");
    }
    if (!w.OpenHandleFor(e.width, e.height)) {
        return w.Fail("Cannot create the TIFF file");
    }
    // Tags describe the full page height, so libtiff expects the same strip count the joined runs
    // hold.
    if (!SetTiffPageTags(w.tiff, e.width, e.height, e.dpiX, e.dpiY, w.compression, w.quality)) {
        return w.Fail("Cannot describe the TIFF page");
    }
    // libtiff takes the strips as they are; it only reads from the buffers it is given.
    std::uint32_t strip = 0;
    for (const EncodedTiffPage::Impl::Run& run : e.runs) {
        // TIFFWriteRawStrip takes a non-const pointer.
        auto* file = const_cast<std::uint8_t*>(run.file.data());
        // strip keeps counting across runs, giving each strip its index in the whole page.
        for (std::size_t i = 0; i < run.lengths.size(); ++i, ++strip) {
            const auto length = static_cast<tmsize_t>(run.lengths[i]);
            // libtiff returns the bytes written; any other count means failure.
            if (TIFFWriteRawStrip(w.tiff, strip, file + run.offsets[i], length) != length) {
                return w.Fail("Cannot write the TIFF page");
            }
        }
    }
    if (!TIFFWriteDirectory(w.tiff)) {
        return w.Fail("Cannot write the TIFF page");
    }
    ++w.pages;
    return true;
}

bool TiffWriter::Finish() {
    Impl& w = *impl_;
    w.Begin();
    if (!w.open) {
        w.lastError = "No TIFF file is being written";
        return false;
    }
    // A file with no page is refused and its staged file removed.
    if (w.pages == 0) {
        return w.Fail("The TIFF file has no page");
    }
    // Flushing while the handle is open lets a write error go through Fail with its message;
    // TIFFClose's own result is not checked.
    if (!TIFFFlush(w.tiff)) {
        return w.Fail("Cannot complete the TIFF file");
    }
    // The handle is closed before Commit so the file is complete when it is renamed over the
    // target.
    w.CloseHandle();
    w.open = false;
    w.pages = 0;
    try {
        if (w.staged.Commit(w.lastError)) return true;
        // Commit sets SystemWriteError when the rename fails.
        w.systemError = detail::SystemWriteError();
        return false;
    } catch (const std::bad_alloc&) {
        // The staged file is removed if Commit's strings could not be built.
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
    // libraryError is declared first, so it outlives the handle that writes into it.
    std::unique_ptr<TIFF, Closer> tiff(OpenTiff(path, "r", libraryError));
    if (!tiff) {
        error = path + " is not a readable TIFF image" + (libraryError.empty() ? "" : ": " + libraryError);
        return false;
    }
    char message[1024] = {};
    TIFFRGBAImage reader{};
    // libtiff's message buffer for these calls is 1024 bytes; the 1 makes TIFFRGBAImageBegin stop
    // at the first error.
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) {
        error = path + " cannot be read: " + message;
        return false;
    }
    // Declared after tiff, so TIFFRGBAImageEnd runs before the handle is closed on every return.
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
    // Centimetre values are scaled: 118.11 per cm gives 300 dpi. Any other unit gives 0, so the
    // recorded dpi becomes 0.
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
    // Example: width 2480 gives 4194304 / 9920 = 422 rows per band; a width over 1 MiB pixels
    // gives 0, raised to 1.
    const auto band =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (std::uint64_t{4} << 20) / (std::uint64_t{width} * 4)));
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * band);
    for (std::uint32_t top = 0; top < reader.height; top += band) {
        // The last band may be shorter than the rest.
        const std::uint32_t rows = std::min(band, reader.height - top);
        // row_offset tells TIFFRGBAImageGet which image row the band starts at.
        reader.row_offset = static_cast<int>(top);
        if (!TIFFRGBAImageGet(&reader, rgba.data(), width, rows)) {
            error = path + " is damaged" + (libraryError.empty() ? "" : ": " + libraryError);
            return false;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::uint8_t* dest = out.pixels.data() + static_cast<std::size_t>(top + r) * out.stride;
            const std::uint32_t* source = rgba.data() + static_cast<std::size_t>(r) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                // TIFFGetR, TIFFGetG and TIFFGetB take the colour bytes out of each packed pixel;
                // alpha is dropped.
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
