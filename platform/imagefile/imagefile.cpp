/*
 * Shared plumbing for the image codecs, plus the ImageFile front end that chooses a decoder or an
 * encoder. Loading identifies the format from the file's first bytes, then hands the path to a
 * decoder that sizes its output through AllocateBitmap. Saving first checks the view and the
 * chosen format's size limits. It then writes TIFF through TiffWriter and every other format
 * through a StagedFile, whose staged path the encoder fills before Commit. Write streams come from
 * CreateForWriting, whose callbacks keep the first system error in a per-thread slot; SaveImage
 * clears that slot when it starts and copies it into the object on every exit.
 */
#include "platform/imagefile/imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>

#include "platform/imagefile/codecs.h"
#include "platform/imagefile/staged_file.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/trust.h"

namespace platform::imagefile {

namespace detail {

namespace {
// Decoding a hostile header must not make us try to hold more than this.
constexpr std::int64_t kMaxDecodedBytes = std::int64_t{2} << 30;
// Stdio buffer for each written image, set before any output so that the encoders' small writes
// reach the system in 1 MiB batches.
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

// The stream's own file behind CreateForWriting: plain system calls that keep the error of the
// first one refused, which the encoders' libraries (libpng, libjpeg, openjpeg) report only as
// "write error".
ssize_t WriteToFile(void* cookie, const char* data, std::size_t size) {
    // The cookie is a heap-allocated copy of the descriptor; it belongs to the stream until
    // CloseFile deletes it.
    const int fd = *static_cast<int*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        // An interrupted call is retried; any other failure, or a write of zero bytes (recorded as
        // EIO), ends the loop and returns the count written so far.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Only the first refusal is kept, so a later failure such as the close cannot hide its
            // cause.
            if (SystemWriteError() == 0) SystemWriteError() = written < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return static_cast<ssize_t>(done);
}

int SeekInFile(void* cookie, off64_t* offset, int whence) {
    // Hands the reached position back through offset; on failure it returns -1 and leaves errno as
    // lseek64 set it.
    const off64_t reached = ::lseek64(*static_cast<int*>(cookie), *offset, whence);
    if (reached < 0) return -1;
    *offset = reached;
    return 0;
}

int CloseFile(void* cookie) {
    const int fd = *static_cast<int*>(cookie);
    // The descriptor is copied out before the cookie is freed, and the cookie is freed whether or
    // not the close succeeds.
    delete static_cast<int*>(cookie);
    if (::close(fd) == 0) return 0;
    // A failing close can be the first report of data the system could not store.
    if (SystemWriteError() == 0) SystemWriteError() = errno;
    return EOF;
}

}  // namespace

int& SystemWriteError() {
    // One slot per thread, so saves running on different threads do not mix their errors.
    thread_local int error = 0;
    return error;
}

bool CheckView(const BitmapView& image, std::string& error) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        error = "The image is empty";
        return false;
    }
    // Rows must hold at least width RGB triplets; wider strides that carry padding are accepted.
    if (image.stride < static_cast<std::size_t>(image.width) * 3) {
        error = "The image's rows are shorter than its width";
        return false;
    }
    return true;
}

// Zero, negative, NaN (every comparison fails) and implausibly large values all fall back to 96.
double RecordedDpi(double dpi) { return dpi > 0 && dpi < 1e7 ? dpi : 96.0; }

bool FitsDimensions(const BitmapView& image, std::int64_t maxWidth, std::int64_t maxHeight, const char* format,
                    std::string& error) {
    if (image.width <= maxWidth && image.height <= maxHeight) {
        return true;
    }
    error = std::string(format) + " cannot hold an image of " + std::to_string(image.width) + " x " +
            std::to_string(image.height) + " pixels (at most " + std::to_string(maxWidth) + " x " +
            std::to_string(maxHeight) + ")";
    return false;
}

FilePtr CreateForWriting(const std::string& path, std::string& error) {
    fileio::UniqueFd fd;
    // CreateNewFile returns 0 or an error number; this failure is recorded here because no stream
    // exists yet to record it.
    if (const int created = fileio::CreateNewFile(path, 0666, fd)) {
        SystemWriteError() = created;
        error = "Cannot create " + path + ": " + fileio::ErrorText(created);
        return nullptr;
    }
    auto cookie = std::make_unique<int>(fd.Get());
    // Only write, seek and close are supplied and no read callback, so the stream can only write.
    FilePtr file(::fopencookie(cookie.get(), "wb", cookie_io_functions_t{nullptr, WriteToFile, SeekInFile, CloseFile}));
    if (!file) {
        error = "Cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Ownership passes to the stream only once it exists; if fopencookie fails, the unique_ptr
    // frees the integer and UniqueFd closes the descriptor.
    cookie.release();
    fd.Release();
    // Must come before the first write to the stream.
    std::setvbuf(file.get(), nullptr, _IOFBF, kWriteBufferBytes);
    return file;
}

FilePtr OpenForReading(const std::string& path, std::string& error) {
    // A FIFO or a device given as an image would otherwise hang the read or never end.
    fileio::UniqueFd fd;
    const int failure = fileio::OpenRegularFile(path, fd);
    if (failure != 0) {
        error = "Cannot open " + path + ": " +
                (failure == EINVAL ? std::string("not a regular file") : platform::fileio::ErrorText(failure));
        return nullptr;
    }
    // fdopen takes the descriptor only when it succeeds, so until then fd keeps it and closes it
    // on failure.
    FilePtr file(::fdopen(fd.Get(), "rb"));
    if (!file) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    fd.Release();
    return file;
}

bool WriteBytes(std::FILE* file, const void* data, std::size_t size, std::string& error) {
    // A zero-byte write succeeds without touching the stream.
    if (size == 0 || std::fwrite(data, 1, size, file) == size) {
        return true;
    }
    error = std::string("Cannot write the image: ") + std::strerror(errno);
    return false;
}

bool FinishWriting(FilePtr& file, std::string& error) {
    // errno is captured at once because fclose may change it; the stream's error flag also catches
    // a write that failed during an earlier buffered call.
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    const int flushError = errno;
    // The stream is closed and released whether or not the flush worked, which leaves file null;
    // the message prefers the flush's errno to the close's.
    const bool closed = std::fclose(file.release()) == 0;
    if (flushed && closed) {
        return true;
    }
    error = std::string("Cannot write the image: ") + std::strerror(flushed ? errno : flushError);
    return false;
}

bool AllocateBitmap(std::int64_t width, std::int64_t height, Bitmap& out, std::string& error) {
    // A width of at most INT_MAX / 3 keeps a row's byte count within an int, and the 64-bit
    // product cannot overflow for any allowed height; the total is capped at 2 GiB.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 3 ||
        height > std::numeric_limits<int>::max() || width * height * 3 > kMaxDecodedBytes) {
        error = "The image's size (" + std::to_string(width) + " x " + std::to_string(height) +
                " pixels) is invalid or too large to load";
        return false;
    }
    try {
        // Zero-filled, so pixels a decoder never writes read as black.
        out.pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to load an image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels";
        return false;
    }
    // The dimensions are set only after the buffer exists, so a failed allocation leaves them
    // unchanged.
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.stride = static_cast<std::size_t>(width) * 3;
    return true;
}

}  // namespace detail

namespace {

using namespace detail;

// What each format's size fields can hold, checked before anything is written so that a refused
// image never leaves a file that lies about its size.
bool CheckFormatLimits(ImageType type, const BitmapView& image, std::string& error) {
    constexpr std::int64_t kInt16 = 32767;
    constexpr std::int64_t kUint16 = 65535;
    constexpr std::int64_t kInt32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kUint32 = std::numeric_limits<std::uint32_t>::max();
    struct Limits {
        const char* name;
        std::int64_t maxWidth;
        std::int64_t maxHeight;
        std::int64_t rowAlignment;  // 0: no field counts the pixel bytes
        std::int64_t overhead;      // bytes besides the rows that the counting field includes
    };
    Limits limits{};
    switch (type) {
        case ImageType::Jpeg: limits = {"JPEG", 65500, 65500, 0, 0}; break;
        case ImageType::Bmp: limits = {"BMP", kInt32, kInt32, 4, 54}; break;
        case ImageType::Tiff: limits = {"TIFF", kUint32, kUint32, 0, 0}; break;
        case ImageType::Gif: limits = {"GIF", kUint16, kUint16, 0, 0}; break;
        case ImageType::Emf: limits = {"EMF", kInt32, kInt32, 4, 4096}; break;
        case ImageType::J2k: limits = {"J2K", kInt32, kInt32, 0, 0}; break;
        // Bytes per line is a 16-bit field and must be even.
        case ImageType::Pcx: limits = {"PCX", kUint16 - 1, kUint16 + 1, 0, 0}; break;
        case ImageType::Png: limits = {"PNG", kInt32, kInt32, 0, 0}; break;
        case ImageType::Ras: limits = {"Sun raster", kInt32, kInt32, 2, 0}; break;
        case ImageType::Tga: limits = {"TGA", kUint16, kUint16, 0, 0}; break;
        // Coordinates in a metafile record are 16-bit signed.
        case ImageType::Wmf: limits = {"WMF", kInt16, kInt16, 4, 4096}; break;
        default: error = "Invalid output file type"; return false;
    }
    if (!FitsDimensions(image, limits.maxWidth, limits.maxHeight, limits.name, error)) {
        return false;
    }
    if (limits.rowAlignment != 0) {
        // Rows padded to the alignment: a BMP 1001 pixels wide has 3003 bytes per row, rounded up
        // to 3004, and 3004 * height + 54 must fit in 32 bits.
        const std::int64_t rowBytes =
            (std::int64_t{image.width} * 3 + limits.rowAlignment - 1) / limits.rowAlignment * limits.rowAlignment;
        if (rowBytes * image.height + limits.overhead > kUint32) {
            error = std::string(limits.name) + " cannot hold an image of " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + " pixels (more than 4 GiB of pixel data)";
            return false;
        }
    }
    return true;
}

// Dispatches to the encoder for type; TIFF is refused here because SaveImage sends it through
// TiffWriter instead.
bool Encode(ImageType type, const BitmapView& image, const std::string& path, int quality, std::string& error) {
    switch (type) {
        case ImageType::Jpeg: return WriteJpeg(image, path, quality, error);
        case ImageType::Bmp: return WriteBmp(image, path, error);
        case ImageType::Gif: return WriteGif(image, path, error);
        case ImageType::Emf: return WriteEmf(image, path, error);
        case ImageType::J2k: return WriteJ2k(image, path, quality, error);
        case ImageType::Pcx: return WritePcx(image, path, error);
        case ImageType::Png: return WritePng(image, path, error);
        case ImageType::Ras: return WriteRas(image, path, error);
        case ImageType::Tga: return WriteTga(image, path, error);
        case ImageType::Wmf: return WriteWmf(image, path, error);
        case ImageType::Tiff: break;  // through TiffWriter
    }
    error = "Invalid output file type";
    return false;
}

enum class FileKind { Unknown, Bmp, Jpeg, Png, Tiff };

// Reads up to eight bytes and matches each format's signature in turn; TIFF accepts both byte
// orders and both 42 and 43 in its version field. A file that matches none is Unknown, with an
// error naming the supported formats.
FileKind SniffKind(const std::string& path, std::string& error) {
    FilePtr file = OpenForReading(path, error);
    if (!file) {
        return FileKind::Unknown;
    }
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') {
        return FileKind::Bmp;
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return FileKind::Jpeg;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 8 && std::memcmp(head, kPng, 8) == 0) {
        return FileKind::Png;
    }
    if (got >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))) {
        return FileKind::Tiff;
    }
    error = path + " is not a BMP, JPEG, PNG or TIFF image";
    return FileKind::Unknown;
}

}  // namespace

// Any index other than 0, 2, 3 or 4, including 1 and negative values, gives LZW.
TiffCompression TiffCompressionFromIndex(int index) {
    switch (index) {
        case 0: return TiffCompression::None;
        case 2: return TiffCompression::CcittRle;
        case 3: return TiffCompression::CcittFax3;
        case 4: return TiffCompression::CcittFax4;
        default: return TiffCompression::Lzw;
    }
}

struct ImageFile::Impl {
    int quality = 75;
    TiffCompression tiffCompression = TiffCompression::Lzw;
    std::string lastError;
    // Copied from SystemWriteError whenever a save ends.
    int systemError = 0;
};

ImageFile::ImageFile() : impl_(std::make_unique<Impl>()) {}
ImageFile::~ImageFile() = default;

// Out-of-range values are pinned: 0 becomes 1 and 150 becomes 100.
void ImageFile::SetQuality(int quality) { impl_->quality = std::clamp(quality, 1, 100); }

int ImageFile::Quality() const { return impl_->quality; }

void ImageFile::SetTiffCompression(TiffCompression compression) { impl_->tiffCompression = compression; }

TiffCompression ImageFile::GetTiffCompression() const { return impl_->tiffCompression; }

const std::string& ImageFile::LastError() const { return impl_->lastError; }

// Reads 0 whenever the last call succeeded, because success leaves lastError empty.
int ImageFile::LastSystemError() const { return impl_->lastError.empty() ? 0 : impl_->systemError; }

bool ImageFile::LoadImage(const std::string& path, Bitmap& out) {
    std::string& error = impl_->lastError;
    error.clear();
    // Cleared here and again on failure, so a caller never sees a partial image.
    out = Bitmap{};
    bool ok = false;
    try {
        // SniffKind opens the file on its own, so the chosen decoder opens it a second time.
        switch (SniffKind(path, error)) {
            case FileKind::Bmp: ok = ReadBmp(path, out, error); break;
            case FileKind::Jpeg: ok = ReadJpeg(path, out, error); break;
            case FileKind::Png: ok = ReadPng(path, out, error); break;
            case FileKind::Tiff: ok = ReadTiff(path, out, error); break;
            case FileKind::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to load " + path;
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!ok) {
        out = Bitmap{};
        // Every failure carries a message, even when a decoder left the message blank.
        if (error.empty()) {
            error = "Cannot load " + path;
        }
    }
    return ok;
}

bool ImageFile::SaveImage(ImageType type, const BitmapView& image, const std::string& path) {
    std::string& error = impl_->lastError;
    error.clear();
    // Cleared before any file work, so only this save's errors are kept.
    SystemWriteError() = 0;
    impl_->systemError = 0;
    // Whatever way the save fails, the system's error found on the way is kept with it.
    struct KeepSystemError {
        int& kept;
        ~KeepSystemError() { kept = SystemWriteError(); }
    } keep{impl_->systemError};
    try {
        // Both checks run before any file exists, so a refused image leaves no file behind.
        if (!CheckView(image, error) || !CheckFormatLimits(type, image, error)) {
            return false;
        }
        if (type == ImageType::Tiff) {
            // TiffWriter takes the compression and quality set on this object.
            TiffWriter writer;
            if (writer.Open(path, impl_->tiffCompression, impl_->quality) && writer.AppendPage(image) &&
                writer.Finish()) {
                return true;
            }
            error = writer.LastError();
            return false;
        }
        StagedFile staged;
        // The encoder writes to the staged path rather than to path; Commit is reached only after
        // encoding succeeds.
        if (!staged.Create(path, error) || !Encode(type, image, staged.Path(), impl_->quality, error)) {
            return false;
        }
        return staged.Commit(error);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to save " + path;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace platform::imagefile
