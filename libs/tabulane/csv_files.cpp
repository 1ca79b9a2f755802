// The CSV file operations: each rewrites its source line by line with one of the line steps.
#include "libs/tabulane/csv_line.h"
#include "libs/tabulane/rewrite.h"
#include "libs/tabulane/tabulane.h"
#include "libs/tabulane/todo_list.h"
#include "platform/text/trim.h"

#include <map>
#include <string>

using namespace tabulane;

namespace {

constexpr RewriteRules kCsvRules{};

// Writes the line a step produced; a step that produced nothing writes nothing.
template <class Step>
int32_t rewriteWithLineStep(const char* sSourceFile, const char* sTargetFile, Step&& step) {
    return guarded(kOutputFailed, [&] {
        return rewriteLines(sSourceFile, sTargetFile, kCsvRules, [&](std::string& line, TextWriter& out) {
            if (step(line)) out.write(line);
        });
    });
}

int32_t changeDelimiterInFile(const char* sSourceFile, const char* sTargetFile, std::string_view oldDelimiter,
                              const char* sNewDelimiter) {
    // An empty delimiter would have cut every line at its first comma.
    if (text(sNewDelimiter).empty()) return kMissingArgument;
    const char newDelimiter = sNewDelimiter[0];
    return rewriteWithLineStep(sSourceFile, sTargetFile, [&](std::string& line) {
        // Without an old delimiter nothing is replaced (not even the NUL bytes a line may hold).
        return oldDelimiter.empty() ? !line.empty() : changeDelimiter(line, oldDelimiter[0], newDelimiter);
    });
}

constexpr std::size_t kMostFieldsPerLine = 100000;

// False, with the result to return, when there is nothing to crop (a "*" means everything) or the
// list does not parse.
bool parseCropList(const char* sToDoList, ToDoList& list, int& result) {
    const std::string_view listText = text(sToDoList);
    if (listText.find('*') != std::string_view::npos) {
        result = kOk;
        return false;
    }
    list = parseToDoList(listText, kToDoItemsSize);
    result = kBadRangeList;
    return list.pairs != 0;
}

}  // namespace

extern "C" {

int32_t EncaseEachFieldWithQuotes(const char* sSourceFile, const char* sTargetFile) {
    return rewriteWithLineStep(sSourceFile, sTargetFile, padLineWithQuotes);
}

int32_t CSVFileChangeDelimitationChar(const char* sSourceFile, const char* sTargetFile, const char* sNewDelimiter) {
    return changeDelimiterInFile(sSourceFile, sTargetFile, ",", sNewDelimiter);
}

int32_t TXTFileChangeDelimitationChar(const char* sSourceFile, const char* sTargetFile, const char* sOldDelimiter,
                                      const char* sNewDelimiter) {
    return changeDelimiterInFile(sSourceFile, sTargetFile, text(sOldDelimiter), sNewDelimiter);
}

int32_t TrimCSVFile(const char* sSourceFile, const char* sTargetFile) {
    return rewriteWithLineStep(sSourceFile, sTargetFile, trimLine);
}

int32_t PadCSVFileWithASpaces(const char* sSourceFile, const char* sTargetFile) {
    return rewriteWithLineStep(sSourceFile, sTargetFile, padLineWithSpaces);
}

int32_t RemoveEmptyLinesFromCSVFile(const char* sSourceFile, const char* sTargetFile) {
    return rewriteWithLineStep(sSourceFile, sTargetFile, [](std::string& line) { return !isEmptyCSVLine(line); });
}

int32_t RemoveControlCharactersFromFileInQuotesOnly(const char* sSourceFile, const char* sTargetFile) {
    return guarded(kOutputFailed, [&] {
        // One quoted state for the whole file, so that a quoted field spread over lines is joined.
        return rewriteFile(sSourceFile, sTargetFile, kCsvRules, [](TextReader& in, TextWriter& out) {
            bool quoted = false;
            for (int c; (c = in.get()) >= 0;) {
                if (c == '"') quoted = !quoted;
                if (!quoted || c >= 0x20) out.put(static_cast<char>(c));
            }
            return kOk;
        });
    });
}

int32_t CropCSVFileToSpecificRows(const char* sSourceFile, const char* sTargetFile, const char* sToDoList) {
    return guarded(kOutputFailed, [&] {
        ToDoList list;
        if (int result; !parseCropList(sToDoList, list, result)) return result;
        const RangeSet rows(list);
        std::int64_t row = 0;
        return rewriteLines(sSourceFile, sTargetFile, kCsvRules, [&](std::string& line, TextWriter& out) {
            if (rows.contains(++row)) out.write(line);
        });
    });
}

int32_t CropCSVFileToSpecificColumns(const char* sSourceFile, const char* sTargetFile, const char* sToDoList) {
    return guarded(kOutputFailed, [&] {
        ToDoList list;
        if (int result; !parseCropList(sToDoList, list, result)) return result;
        return rewriteLines(sSourceFile, sTargetFile, kCsvRules, [&](std::string& line, TextWriter& out) {
            blankLineEnd(line);
            const std::vector<std::string_view> fields = splitFields(line);
            bool anyPiece = false;
            for (std::int32_t p = 0; p < list.pairs; ++p) {
                std::int64_t first = list.items[2 * p], last = list.items[2 * p + 1];
                if (first < 1 || last < 1) continue;
                if (first > last) std::swap(first, last);
                if (first > static_cast<std::int64_t>(fields.size())) continue;
                last = std::min<std::int64_t>(last, fields.size());
                if (anyPiece) out.put(',');
                anyPiece = true;
                for (std::int64_t f = first; f <= last; ++f) {
                    if (f > first) out.put(',');
                    out.write(fields[f - 1]);
                }
            }
            out.endLine();
        });
    });
}

int32_t PadCSVFileForFixedLengthFields(const char* sSourceFile, const char* sTargetFile, int32_t lFieldLength,
                                       const char* sPadText, int32_t lPadAtFront, const char* sToDoList) {
    return guarded(kOutputFailed, [&] {
        if (!sToDoList) return kMissingArgument;
        const ToDoList list = parseToDoList(sToDoList, kToDoItemsSize);
        const bool everyField = list.pairs == 1 && list.items[0] == 0 && list.items[1] == 0;
        const RangeSet selected(list);
        const std::string_view padText = text(sPadText);
        // Streamed, not built: a wide field length times a long pad text can be large.
        auto writePadding = [&](TextWriter& out, std::size_t fieldLength) {
            if (padText.empty()) return;
            for (std::int64_t n = std::int64_t{lFieldLength} - static_cast<std::int64_t>(fieldLength); n > 0; --n)
                out.write(padText);
        };
        return rewriteFile(sSourceFile, sTargetFile, kCsvRules, [&](TextReader& in, TextWriter& out) {
            std::string line;
            while (in.readPiece(line, kRewritePieceChars)) {
                blankLineEnd(line);
                const std::vector<std::string_view> fields = splitFields(line);
                // Fields past this count would be lost, so the target is left alone instead.
                if (fields.size() > kMostFieldsPerLine) return kBadRangeList;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    if (i > 0) out.put(',');
                    if (!everyField && !selected.contains(static_cast<std::int64_t>(i) + 1)) {
                        out.write(fields[i]);
                        continue;
                    }
                    const std::string_view field = platform::text::TrimWhiteSpace(fields[i]);
                    if (lPadAtFront != 0) writePadding(out, field.size());
                    out.write(field);
                    if (lPadAtFront == 0) writePadding(out, field.size());
                }
                out.endLine();
            }
            return kOk;
        });
    });
}

}  // extern "C"

namespace {

// The sources of the three concatenations, by index from 0; the list lives as long as the library
// is loaded. No export fills it.
std::map<int32_t, std::string>& sourceList() {
    static std::map<int32_t, std::string> list;
    return list;
}

enum class FirstLines { KeepFirstFileOnly, KeepAll, SkipAll };

// Writes the sources of the list one after the other into a new target. The new content replaces
// the target only when every source was read whole, so a failure leaves the old target as it was;
// an empty list makes an empty target.
int32_t concatenateSourceList(const char* sTargetFile, FirstLines firstLines) {
    return guarded(kOutputFailed, [&] {
        const std::string target(text(sTargetFile));
        if (target.empty()) return kOutputFailed;
        platform::fileio::AtomicReplacement replacement;
        if (replacement.Open(target, TargetReplaceOptions()) != 0) return kOutputFailed;
        TextWriter out(replacement.Fd());
        const std::map<int32_t, std::string>& sources = sourceList();
        const int32_t count = static_cast<int32_t>(sources.size());
        for (int32_t index = 0; index < count; ++index) {
            const auto entry = sources.find(index);
            const std::string source = entry == sources.end() ? std::string() : entry->second;
            UniqueFd in;
            if (source.empty() || openSource(source, in) != SourceState::Open) return kInputFailed;
            TextReader reader(in.Get());
            const bool skipFirstLine =
                firstLines == FirstLines::SkipAll || (firstLines == FirstLines::KeepFirstFileOnly && index > 0);
            // The whole first line goes, however long: a header longer than one piece leaves no tail.
            if (skipFirstLine) {
                int c = 0;
                while ((c = reader.get()) >= 0 && c != '\n') continue;
            }
            copyText(reader, out);
            if (reader.failed()) return kInputFailed;
        }
        if (!out.finish()) return kOutputFailed;
        return replacement.Commit() == 0 ? kOk : kOutputFailed;
    });
}

}  // namespace

extern "C" {

int32_t ConcatenateSpreadsheet(const char* sTargetFile) {
    return concatenateSourceList(sTargetFile, FirstLines::KeepFirstFileOnly);
}
int32_t ConcatenateAll(const char* sTargetFile) { return concatenateSourceList(sTargetFile, FirstLines::KeepAll); }
int32_t ConcatenateAllSkipFirstLine(const char* sTargetFile) {
    return concatenateSourceList(sTargetFile, FirstLines::SkipAll);
}

}  // extern "C"
