#include "platform/textcontrol/txtextcontrol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/office/html_confine.h"
#include "platform/shell/office_charset.h"
#include "platform/text/encoding.h"
#include "platform/textcontrol/txtextcontrol_impl.h"
#include "platform/fileio/trust.h"

namespace platform::textcontrol {

using namespace detail;

namespace {

// Text for a text file: CR LF line ends, UTF-8 or UTF-16LE with its byte-order mark.
std::string TextFileBytes(const std::string& utf8, bool unicode) {
    const std::string crlf = detail::ToCrLf(utf8);
    if (!unicode) return crlf;
    const OUString wide = ToOUString(crlf);
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + static_cast<std::size_t>(wide.getLength()) * 2);
    for (sal_Int32 i = 0; i < wide.getLength(); ++i) {
        bytes += static_cast<char>(wide[i] & 0xFF);
        bytes += static_cast<char>((wide[i] >> 8) & 0xFF);
    }
    return bytes;
}

// A web page read into a text document takes the office's paragraph styles, whose body text has a
// line spacing of 115%: a page that never asked for it would keep it in every paragraph it is
// saved with, and take more room. That style goes back to single spacing, which a page has unless
// it says otherwise; the styles that follow it inherit the change. Only the body text style carries
// that spacing of its own (the others take it from it), and asking each of the office's hundred
// styles would cost a round trip to the office per question, on every page loaded.
void DropTemplateLineSpacing(const Reference<css::text::XTextDocument>& doc) {
    static const OUString kBodyText = "Text body";
    const auto styles = Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)
                            ->getStyleFamilies()
                            ->getByName("ParagraphStyles");
    Reference<css::container::XNameAccess> paragraphStyles(styles, UNO_QUERY_THROW);
    if (!paragraphStyles->hasByName(kBodyText)) return;
    Reference<css::beans::XPropertyState> state(paragraphStyles->getByName(kBodyText), UNO_QUERY);
    Reference<css::beans::XPropertySet> style(state, UNO_QUERY);
    if (!state.is() || !style.is() ||
        state->getPropertyState("ParaLineSpacing") != css::beans::PropertyState_DIRECT_VALUE)
        return;
    css::style::LineSpacing spacing;
    style->getPropertyValue("ParaLineSpacing") >>= spacing;
    if (spacing.Mode == css::style::LineSpacingMode::PROP && spacing.Height == 115)
        state->setPropertyToDefault("ParaLineSpacing");
}

// The whole of a file we wrote ourselves.
std::string ReadOwnFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pictures the office wrote beside a web page it saved (every file of the page's folder but
// the page), copied into staging under the names the office gives them beside a page it saves
// itself: "<page>_html_<hash>.png" for a page named "<page>.html", page being target's stem. moved
// gets each old name with its new one. 0 or an errno value.
int TakePicturesAlong(const std::string& officePage, const std::filesystem::path& target,
                      const fileio::StagingFolder& staging, std::map<std::string, std::string>& moved) {
    std::string pageName;
    fileio::HeldFolder written;
    if (const int error = written.OpenParent(officePage, pageName)) return error;
    const std::string stem = target.stem().string();
    const std::string officeStem = std::filesystem::path(pageName).stem().string();
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(written.FdPath(), failed)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name == pageName || name == fileio::kStagingMark || written.Stat(name, info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const std::string renamed =
            name.starts_with(officeStem + "_") ? stem + name.substr(officeStem.size()) : stem + "_" + name;
        fileio::UniqueFd from;
        if (const int error = written.OpenForReading(name, from)) return error;
        fileio::AtomicReplacement copy;
        if (const int error = copy.Open(staging / renamed)) return error;
        if (const int error = fileio::CopyData(from.Get(), 0, copy.Fd())) return error;
        if (const int error = copy.Commit()) return error;
        moved[name] = renamed;
    }
    return failed.value();
}

// Puts the pictures moved into staging beside target (replacing what has their names), then the
// page written. A page that cannot be put in place takes its pictures with it. 0 or an errno value.
int InstallPageWithPictures(fileio::StagingFolder& staging, const std::string& written, const std::string& target,
                            const std::map<std::string, std::string>& moved, const fileio::ReplaceOptions& options) {
    if (moved.empty()) return staging.Install(written, target, options);
    std::string name;
    fileio::HeldFolder beside;
    if (const int error = beside.OpenParent(target, name)) return error;
    std::vector<std::pair<std::string, struct stat>> installed;
    int error = 0;
    for (const auto& [from, picture] : moved) {
        error = staging.Install(staging / picture, (std::filesystem::path(target).parent_path() / picture).string(),
                                options);
        struct stat info {};
        if (error == 0 && beside.Stat(picture, info) == 0) installed.emplace_back(picture, info);
        if (error != 0) break;
    }
    if (error == 0) error = staging.Install(written, target, options);
    if (error != 0) {
        for (const auto& [picture, info] : installed) beside.RemoveFile(picture, info);
    }
    return error;
}

}  // namespace

int detail::WriteNewFile(const std::string& path, const std::string& bytes) {
    fileio::UniqueFd file;
    if (const int error = fileio::CreateNewFile(path, 0600, file)) return error;
    if (const int error = fileio::WriteAll(file.Get(), bytes)) return error;
    return file.Close();
}

TXRaisedError TXTextControl::Load(const std::string& fileName, int offset, int format) {
    auto& m = *impl_;
    const auto filter = detail::LoadFilter(format);
    if (!filter) return Invalid("load format " + std::to_string(format));
    if (offset < 0) return Invalid("offset " + std::to_string(offset));

    // Opened as the listing found it, walking from "/": the office reads this very file, or a copy
    // of it, never what the name may lead to by the time it loads.
    fileio::TracedFile document;
    if (const int error = fileio::OpenTracedFile(fileName, document)) {
        const std::string reason =
            error == EINVAL || error == EISDIR ? std::string("not a regular file") : fileio::ErrorText(error);
        return {fileio::IsRefusal(error) ? kRefusedFile : kCannotOpenFile, "Cannot open " + fileName + ": " + reason};
    }
    const fileio::UniqueFd& file = document.fd;
    const struct stat& info = document.info;
    std::string head(512, '\0');
    const ssize_t got = ::pread(file.Get(), head.data(), head.size(), offset);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // A text file is read in the encoding its bytes are in: "Unicode" text given a UTF-8 or
    // Windows-1252 file would read as a run of CJK characters.
    const char* charset =
        filter->text ? platform::shell::OfficeTextCharset(file.Get(), static_cast<std::uintmax_t>(info.st_size))
                     : nullptr;

    // The previous document goes whatever happens to this one.
    m.CloseDocument();
    m.lost = false;
    m.lostBecause.clear();
    m.pendingPage.clear();
    m.selStart = m.selLength = 0;
    m.part = txMainText;
    m.fieldCurrent = 0;

    if (!detail::BytesFitFormat(format, head)) {
        m.RaiseEvent(kErrorFormatDoesNotFit, "The file is not of the format it is loaded as");
        return {};
    }

    // A load from an offset reads a private copy of the rest of the file, and a web page a copy
    // whose references reach nothing outside its own folder: a page must not fetch from the
    // network or pull other files of ours into what it is converted to.
    // It is read from the file already open, never from whatever the name may lead to by now.
    fileio::StagingFolder copyFolder;
    std::string source = fileName;
    const bool webPage = std::string_view(filter->filterName) == "HTML (StarWriter)";
    // A page whose own style sheet sets that spacing keeps it.
    bool pageSpacing = false;
    // The office sees the document's folder, read only, where that is safe, and nothing else of ours
    // but its exchange folder, where copies for it go.
    const std::string& folder = document.folder;
    std::string inPlace;
    const bool admitted = office::AdmitDocument(m.office, m, document, inPlace);
    if (offset > 0 || webPage) {
        const auto whole = static_cast<std::uint64_t>(info.st_size);
        const auto skipped = static_cast<std::uint64_t>(offset);
        const std::uint64_t wanted = whole > skipped ? whole - skipped : 0;
        if (wanted > office::kLargestDocumentInMemory) {
            return {kFileTooLarge,
                    "Cannot read " + fileName + ": " + fileio::TooLargeText(wanted, office::kLargestDocumentInMemory)};
        }
        const bool made = copyFolder.Create(m.office.ExchangeFolder(), ".loomfold-office") == 0;
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        std::string rest;
        if (made && static_cast<std::uintmax_t>(offset) < size) {
            rest.resize(static_cast<std::size_t>(size - static_cast<std::uintmax_t>(offset)));
            const ssize_t n = ::pread(file.Get(), rest.data(), rest.size(), offset);
            rest.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        if (webPage) {
            rest = office::ConfineHtmlReferences(rest, folder, &m.pageSuffixes);
            pageSpacing = detail::StyleSheetOfHtml(rest).find("115%") != std::string::npos;
        }
        source = copyFolder / (std::string("part.") + filter->extension);
        if (!made || WriteNewFile(source, rest) != 0)
            return {kCannotOpenFile, "Cannot read " + fileName + (webPage ? "" : " past its offset")};
    } else if (admitted) {
        source = inPlace;
    } else if (const int error = office::CopyForOffice(m.office, file.Get(), document.name, copyFolder, source)) {
        // Read from a copy, without the files beside it.
        return {kCannotOpenFile,
                "Cannot read " + fileName + " into a copy for the office: " + fileio::ErrorText(error)};
    }
    document.fd.Reset();

    std::vector<css::beans::PropertyValue> props = {
        Prop("Hidden", A(true)),
        Prop("ReadOnly", A(true)),
        Prop("FilterName", A(OUString::createFromAscii(filter->filterName))),
        Prop("MacroExecutionMode", A(css::document::MacroExecMode::NEVER_EXECUTE)),
        Prop("UpdateDocMode", A(css::document::UpdateDocMode::NO_UPDATE)),
    };
    if (charset != nullptr) props.push_back(Prop("FilterOptions", A(OUString::createFromAscii(charset))));
    const Sequence<css::beans::PropertyValue> args(props.data(), static_cast<sal_Int32>(props.size()));
    const OUString url = FileUrl(std::filesystem::absolute(source).string());

    bool refused = false;
    std::string refusal;
    std::string error;
    const int code = office::Call(
        m.office,
        [&](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            Reference<css::lang::XComponent> component;
            try {
                component = loader->loadComponentFromURL(url, "_blank", 0, args);
            } catch (const css::io::IOException& e) {
                refusal = ToUtf8(e.Message);
            } catch (const css::lang::IllegalArgumentException& e) {
                refusal = ToUtf8(e.Message);
            }
            Reference<css::text::XTextDocument> text(component, UNO_QUERY);
            if (!text.is()) {
                refused = true;
                Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is()) closeable->close(true);
                return;
            }
            if (webPage && !pageSpacing) DropTemplateLineSpacing(text);
            m.document = component;
            m.documentFromFile = true;
            m.fieldsFresh = false;
        },
        error);
    if (code != 0) {
        m.RaiseEvent(code, error);
    } else if (refused) {
        m.RaiseEvent(kErrorFormatDoesNotFit,
                     refusal.empty() ? "The file could not be read in the format it is loaded as" : refusal);
    }
    return {};
}

TXRaisedError TXTextControl::Save(const std::string& fileName, int offset, int format, bool curSelection) {
    auto& m = *impl_;
    const bool styleSheet = format == detail::kFormatCss;
    const auto filter = styleSheet ? detail::SaveFilter(4) : detail::SaveFilter(format);
    const bool webPage = !styleSheet && filter && std::string_view(filter->filterName) == "HTML (StarWriter)";
    // The pictures a web page takes along: old name (where the office wrote them) to new name.
    std::map<std::string, std::string> pictures;
    if (!filter) return Invalid("save format " + std::to_string(format));
    if (offset < 0) return Invalid("offset " + std::to_string(offset));
    if (fileName.empty()) return Invalid("file name");

    std::error_code noPath;
    const std::filesystem::path target = std::filesystem::absolute(fileName, noPath);
    fileio::StagingFolder folder;
    if (const int error = folder.Create(target.parent_path().string(), "." + target.filename().string())) {
        m.RaiseEvent(kCannotWriteFile,
                     "Cannot write in " + target.parent_path().string() + ": " + platform::fileio::ErrorText(error));
        return {};
    }
    std::string written = folder / (std::string("out.") + filter->extension);
    const auto text = [&](int index) {
        const auto it = m.texts.find(index);
        return it == m.texts.end() ? std::string() : it->second;
    };
    const std::string userPassword = filter->pdf ? text(txPDFUserPassword) : std::string();
    const std::string masterPassword = filter->pdf ? text(txPDFMasterPassword) : std::string();
    const bool protect = !userPassword.empty() || !masterPassword.empty();
    // Never a silently unprotected file where passwords were asked for.
    if (protect && filter->pdfA) {
        m.RaiseEvent(kCannotWriteFile, std::string(kPdfANoPasswords) + ": " + fileName);
        return {};
    }

    if (filter->text && curSelection) {
        if (const int error = WriteNewFile(written, TextFileBytes(SelText(), filter->unicode))) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + platform::fileio::ErrorText(error));
            return {};
        }
    } else {
        std::vector<css::beans::PropertyValue> props = {
            Prop("FilterName", A(OUString::createFromAscii(filter->filterName))),
            Prop("Overwrite", A(true)),
        };
        if (filter->text) {
            props.push_back(
                Prop("FilterOptions", A(OUString::createFromAscii(filter->unicode ? "UNICODE,CRLF" : "UTF8,CRLF"))));
        }
        if (filter->pdf) props.push_back(Prop("FilterData", A(PdfFilterData(*filter, m.numbers))));
        const Sequence<css::beans::PropertyValue> args(props.data(), static_cast<sal_Int32>(props.size()));
        // The office writes into its exchange folder only.
        office::OfficeOutput output(m.office, filter->extension);
        if (output.Path().empty()) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": no folder for the office to write in");
            return {};
        }
        const OUString url = FileUrl(output.Path());
        std::string error;
        const int code = m.WithDocument(
            [&](const Reference<css::text::XTextDocument>& doc) {
                Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(url, args);
            },
            error);
        if (code != 0) {
            m.RaiseEvent(code, error);
            return {};
        }
        if (const int moved = output.MoveTo(written)) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + platform::fileio::ErrorText(moved));
            return {};
        }
        // The office writes the pictures of the page beside it (those it holds; linked ones stay
        // links), and every link relative to where it wrote the page: the page goes out with its
        // pictures, and its links lead from where it lies to what the document linked.
        if (webPage) {
            const std::string relocated = folder / "relocated.html";
            int error = TakePicturesAlong(output.Path(), target, folder, pictures);
            if (error == 0)
                error = WriteNewFile(relocated,
                                     office::RelocateHtmlReferences(ReadOwnFile(written),
                                                                    std::filesystem::path(output.Path()).parent_path(),
                                                                    target.parent_path(), pictures, m.pageSuffixes));
            if (error != 0) {
                m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + platform::fileio::ErrorText(error));
                return {};
            }
            written = relocated;
        }
        if (protect) {
            const std::string encrypted = folder / "protected.pdf";
            const auto permissions = m.numbers.find(txPDFAccessPermissions);
            if (!ProtectPdf(written, encrypted, userPassword, masterPassword,
                            permissions == m.numbers.end() ? 0 : permissions->second, error)) {
                m.RaiseEvent(kCannotWriteFile, "Cannot protect " + fileName + " with its passwords: " + error);
                return {};
            }
            folder.Held().RemoveOwnEntry(std::filesystem::path(written).filename().string());
            written = encrypted;
        }
    }
    if (styleSheet) {
        const std::string html = ReadOwnFile(written);
        const std::string sheet = folder / "out.css";
        if (const int error = WriteNewFile(sheet, detail::StyleSheetOfHtml(html))) {
            m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + platform::fileio::ErrorText(error));
            return {};
        }
        folder.Held().Rename(std::filesystem::path(sheet).filename().string(), folder.Held(),
                             std::filesystem::path(written).filename().string());
    }
    // A link at the target is replaced, never written through: a planted link must not turn a
    // save into a write to some other file. Not flushed to disk: the document can be saved again,
    // and a flush per file would hold up a batch.
    fileio::ReplaceOptions options;
    options.atLink = fileio::AtLink::Replace;
    options.mode = office::UsualMode();
    if (const int error = InstallPageWithPictures(folder, written, target.string(), pictures, options)) {
        m.RaiseEvent(kCannotWriteFile, "Cannot write " + fileName + ": " + platform::fileio::ErrorText(error));
    }
    return {};
}

TXRaisedError TXTextControl::ResetContents() {
    auto& m = *impl_;
    m.CloseDocument();
    m.lost = false;
    m.lostBecause.clear();
    m.selStart = m.selLength = 0;
    m.part = txMainText;
    m.fieldCurrent = 0;
    return {};
}

TXRaisedError TXTextControl::SaveToMemoryBuffer(std::string& data, int format, bool selectionOnly) {
    auto& m = *impl_;
    if (format != 1 && format != 5 && format != 6) return Invalid("memory format " + std::to_string(format));
    const auto start = m.selStart;
    const auto length = m.selLength;
    if (!selectionOnly) {
        m.selStart = 0;
        m.selLength = static_cast<std::int32_t>(ToOUString(Text()).getLength());
    }
    data = format == 5 ? RTFSelText() : TextFileBytes(SelText(), format == 6);
    m.selStart = start;
    m.selLength = length;
    return {};
}

TXRaisedError TXTextControl::LoadFromMemory(const std::string& data, int format, bool selectionOnly) {
    auto& m = *impl_;
    if (format != 1 && format != 5) return Invalid("memory format " + std::to_string(format));
    if (!selectionOnly) {
        if (auto raised = ResetContents()) return raised;
        m.selStart = m.selLength = 0;
    }
    return format == 5 ? SetRTFSelText(data) : SetSelText(platform::text::DecodeLegacyText(data));
}

}  // namespace platform::textcontrol
