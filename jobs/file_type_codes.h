#pragma once
// The type codes of inputs and outputs by name: the values of lOriginalFileType and lTargetFileType
// (FileTypeNotSet, "no type given", lives with the item). A code means a document format or an
// image output type by where it stands: an input's code and a special item's codes are document
// formats, a conversion's output code is an image type, PDF and PDF/A included. The numbers are
// those of job files and command lines, so they never change.
#include <cstdint>

namespace jobs {

// Document formats: the word-processing control's load and save format numbers.
enum FileTypeCodes : std::int32_t {
    FileTypeText = 1,
    FileTypeTextOther = 2,  // a further text variant; no list entry
    FileTypeOwn = 3,        // the control's own format, its content from byte 30 on; no extension
    FileTypeHtml = 4,
    FileTypeRtf = 5,
    FileTypeUnicodeText = 6,
    FileTypeUnicodeTextOther = 7,  // no list entry
    FileTypeOwnOther = 8,          // no list entry, no extension
    FileTypeDoc = 9,
    FileTypeXml = 10,  // no list entry
    FileTypeCss = 11,  // save only; no list entry
    FileTypePdf = 12,  // save only
    FileTypeDocx = 13,
    FileTypePdfA = 14,  // save only
};

// Output types of a conversion: the images, and PDF and PDF/A, which are written without rasterising.
enum ImageTypeCodes : std::int32_t {
    ImageTypeAny = -1,
    ImageTypeJpeg = 1,
    ImageTypeBmp = 2,
    ImageTypeTiff = 3,
    ImageTypeGif = 4,
    ImageTypeEmf = 5,
    ImageTypeJ2k = 6,
    ImageTypePcx = 7,
    ImageTypePng = 8,
    ImageTypeRas = 9,
    ImageTypeTga = 10,
    ImageTypeWmf = 11,
    ImageTypePdf = 12,
    ImageTypePdfA = 14,
};

// Microsoft Word's save format that exports PDF, for an item converted through Word.
inline constexpr std::int32_t WordFormatPdf = 17;

}  // namespace jobs
