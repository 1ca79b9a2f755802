#pragma once
// Writes small ZIP archives for the corpus: entries deflated with zlib, one of which may be a run
// of a repeated block far larger than the archive (a "zip bomb"), streamed so the expanded bytes
// never exist in memory. No ZIP64: every entry stays below 4 GB. For tests only.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace hostile {

struct ZipEntry {
    std::string name;
    std::string block;         // the entry's bytes are this block ...
    std::uint64_t repeat = 1;  // ... this many times,
    std::string head = {};     // after this
    std::string tail = {};     // and before this
};

namespace detail {
inline void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
}  // namespace detail

// False when the archive could not be written.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    using detail::Put16;
    using detail::Put32;
    std::string archive;
    std::string central;
    for (const ZipEntry& entry : entries) {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
        std::string packed;
        uLong crc = ::crc32(0, nullptr, 0);
        std::vector<unsigned char> buffer(1 << 16);
        // The head, the repeated blocks, the tail, then the end of the stream.
        for (std::uint64_t i = 0; i <= entry.repeat + 2; ++i) {
            const bool last = i == entry.repeat + 2;
            const std::string& part = i == 0 ? entry.head : i == entry.repeat + 1 ? entry.tail : entry.block;
            if (!last) crc = crc32(crc, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size()));
            z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
            z.avail_in = last ? 0 : static_cast<uInt>(part.size());
            int rc;
            do {
                z.next_out = buffer.data();
                z.avail_out = static_cast<uInt>(buffer.size());
                rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                packed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
            } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        }
        deflateEnd(&z);
        const std::uint64_t size = entry.head.size() + entry.block.size() * entry.repeat + entry.tail.size();
        if (size >= 0xffffffffu) return false;
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        std::string header;
        Put16(header, 20);    // version needed
        Put16(header, 0);     // flags
        Put16(header, 8);     // deflate
        Put16(header, 0);     // time
        Put16(header, 0x21);  // date: 1980-01-01
        Put32(header, static_cast<std::uint32_t>(crc));
        Put32(header, static_cast<std::uint32_t>(packed.size()));
        Put32(header, static_cast<std::uint32_t>(size));
        Put16(header, static_cast<std::uint32_t>(entry.name.size()));
        Put16(header, 0);  // extra
        archive += "PK\x03\x04" + header + entry.name + packed;
        central += "PK\x01\x02";
        Put16(central, 20);  // made by
        central += header;
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central += entry.name;
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(archive.size());
    archive += central;
    archive += "PK\x05\x06";
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put32(archive, static_cast<std::uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    return out.good();
}

// The parts a word-processing document needs besides its text.
inline std::vector<ZipEntry> DocxFrame() {
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
    };
}

inline const std::string kDocxBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:r><w:t>Hostile corpus paragraph one</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>Hostile corpus paragraph two</w:t></w:r></w:p></w:body></w:document>";

}  // namespace hostile
