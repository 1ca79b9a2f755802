// The language-file reader: language files are shared between users and edited by hand.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/translator.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::string text = input.ConsumeRandomLengthString(100);
    const std::string file = input.ConsumeRemainingBytesAsString();

    static const std::string folder = fuzz::ScratchFolder() + "/Languages";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = fuzz::WriteScratchFile("Languages/Fuzz-'Loomfold'.txt", file);

    foundation::ResetTranslatorForTesting();
    foundation::SetTranslatorEnvironment({"", fuzz::ScratchFolder(), true, false});
    foundation::sLanguageName = "Fuzz";
    foundation::sLanguageFilePath = path;
    foundation::lLanguageFileFormat = foundation::DetectLanguageFileEncoding(path);
    if (foundation::lLanguageFileFormat == foundation::LanguageFileUnreadable) return 0;
    if (!foundation::LoadLanguageFile()) return 0;

    // A text the file lacks is appended to it; the file must stay one the next start can read.
    // The program's own texts never hold a NUL.
    text.erase(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    (void)foundation::Translate(text);
    (void)foundation::Translate("Conversion Successful");
    const int format = foundation::lLanguageFileFormat;
    FUZZ_CHECK(foundation::DetectLanguageFileEncoding(path) == format);
    FUZZ_CHECK(foundation::LoadLanguageFile());
    return 0;
}
