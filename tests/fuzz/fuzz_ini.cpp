// The INI reader and writer: settings files travel between people and machines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ini/ini.h"
#include "platform/ini/ini_document.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(200);
    const std::string file = input.ConsumeRemainingBytesAsString();

    // The parsed text writes out as text that parses and writes out the same again.
    using platform::ini::detail::IniDocument;
    const std::string once = IniDocument::Parse(file).Serialize();
    FUZZ_CHECK(IniDocument::Parse(once).Serialize() == once);

    // The same bytes through the file functions the program calls.
    const std::string path = fuzz::WriteScratchFile("settings.ini", file);
    (void)platform::ini::GetProfileString(path, section, key, "default");
    (void)platform::ini::GetProfileInt(path, section, key, -1);
    for (const std::string& name : platform::ini::GetProfileSectionKeys(path, section)) {
        (void)platform::ini::GetProfileString(path, section, name, "");
    }
    if (platform::ini::WriteProfileString(path, section, key, value)) {
        // A stored value reads back as written, up to its first NUL.
        const std::string stored = value.substr(0, value.find('\0'));
        FUZZ_CHECK(platform::ini::GetProfileString(path, section, key, "\x01", stored.size() + 1) == stored);
    }
    if (platform::ini::DeleteProfileKey(path, section, key)) {
        FUZZ_CHECK(platform::ini::GetProfileString(path, section, key, "\x01") == "\x01");
    }
    (void)platform::ini::DeleteProfileSection(path, section);
    return 0;
}
