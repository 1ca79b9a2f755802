#pragma once
// The word-processing control: a document in the warm office (platform/office), answered through
// the members, format numbers and error numbers the engine and the windows rely on.
//
// Formats (load and save unless noted): 1, 2 text (UTF-8; a file that is not UTF-8 loads as
// Windows-1252); 3, 8 the control's own format, OpenDocument text (3 loads from the given offset);
// 4 HTML; 5 RTF; 6, 7 Unicode text (UTF-16LE with its byte-order mark); 9 DOC; 10 XML (flat
// OpenDocument); 11 CSS (save only: the document's style sheet as exported with HTML); 12 PDF
// (save only); 13 DOCX; 14 PDF/A (save only). Text saves end lines with CR LF.
//
// Failures come back in two ways, as the callers expect of this control:
// - raised: a member returns a TXRaisedError with a non-zero Number. 380 is an invalid value (an
//   unknown format number, a value the member does not take); kCannotOpenFile a file that cannot be
//   read, kRefusedFile one the file layer refused, kFileTooLarge one larger than we read whole
//   (office.h's kLargestDocumentInMemory), its size in the text.
// - the Error event: the member returns normally (Number 0) after the error handler was called
//   with the number and text. 321 is a format that does not fit the file (a load); kOfficeTimedOut,
//   kOfficeEnded, kOfficeCannotStart and kOfficeFailed (office.h) are a hang, a death or a refusal
//   of the office, with LibreOffice's own text for a refusal; kCannotWriteFile a target that
//   cannot be written. After a hang or a death the document is gone: later members that need it
//   report kOfficeEnded until the next Load or ResetContents.
// No member throws; no text ever holds a password.
//
// Documents load hidden and read-only, with macros never run and links never updated. A save
// writes into a private folder beside the target and renames the result over it: the target is
// never written through an existing link and never left half-written.
//
// Lengths are in twips; offsets count characters, a paragraph break counting one ("\n" in Text),
// as does a character beyond 16 bits. Text is every paragraph of the main text in reading order,
// with the paragraphs of table cells in place (cell by cell, row by row); fields count with the
// text they show. Frames, headers and footers are not part of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/office/office.h"

namespace platform::textcontrol {

inline constexpr int kErrorControlTooSmall = 20009;
inline constexpr int kErrorFormatDoesNotFit = 321;
inline constexpr int kErrorInvalidValue = 380;
inline constexpr int kCannotOpenFile = 29010;
inline constexpr int kCannotWriteFile = 29011;
// Ours: a file the file layer refused (fileio::IsRefusal: another user's link, a file swapped since
// it was listed, a file of /proc); the Description says which.
inline constexpr int kRefusedFile = 29012;
// Ours: a file larger than we read whole; the Description gives its size and the bound.
inline constexpr int kFileTooLarge = 29013;

// LoadSaveAttribute indexes.
enum LoadSaveAttributeIndex : int {
    txPageWidth = 0,
    txPageHeight = 1,
    txPageMarginL = 2,
    txPageMarginT = 3,
    txPageMarginR = 4,
    txPageMarginB = 5,
    txStyleSheetFile = 8,
    txStyleSheetSaveMode = 9,
    txPDFAccessPermissions = 10,
    txPDFMasterPassword = 11,
    txPDFUserPassword = 12,
    txImageCompressionQuality = 13,
    txMaxImageResolution = 14,
    txLoadMSWordFields = 15,
    txLoadHighEditFields = 16,
    txMSWordFieldTypeNames = 17,
    txLoadImages = 37,
    txEnableLinks = 38,
};

// HeaderFooterSelect text parts.
enum TextPart : int { txNone = 0, txHeader = 1, txFirstHeader = 2, txFooter = 4, txFirstFooter = 8, txMainText = 16 };

// ObjectNext groups: 1 text frames, 2 embedded objects, 4 images.
enum ObjectGroup : int { txFrames = 1, txEmbeddedObjects = 2, txImages = 4 };

struct TXRaisedError {
    int Number = 0;
    std::string Description;
    explicit operator bool() const { return Number != 0; }
};

// The Error event: number and text; setting cancelDisplay is what the hosts do (this control never
// shows a message box either way).
using TXErrorHandler = std::function<void(int number, const std::string& description, bool& cancelDisplay)>;

class TXTextControl {
public:
    explicit TXTextControl(office::Office& office = office::SharedOffice());
    ~TXTextControl();
    TXTextControl(const TXTextControl&) = delete;
    TXTextControl& operator=(const TXTextControl&) = delete;

    void SetErrorHandler(TXErrorHandler handler);

    // ---- Files ----
    TXRaisedError Load(const std::string& fileName, int offset, int format);
    TXRaisedError Save(const std::string& fileName, int offset, int format, bool curSelection = false);
    TXRaisedError ResetContents();
    // The selection (or everything) in a format, as bytes; and bytes of a format put in place of
    // the selection (or of everything). Formats 1, 5, 6.
    TXRaisedError SaveToMemoryBuffer(std::string& data, int format, bool selectionOnly);
    TXRaisedError LoadFromMemory(const std::string& data, int format, bool selectionOnly);

    // ---- LoadSaveAttribute: numbers (flags as 0 / non-zero) and texts (8, 11, 12, 17) ----
    std::int32_t LoadSaveAttribute(int index) const;
    std::string LoadSaveAttributeText(int index) const;
    TXRaisedError SetLoadSaveAttribute(int index, std::int32_t value);
    TXRaisedError SetLoadSaveAttribute(int index, const std::string& value);

    // ---- Page (the document's page styles) ----
    std::int32_t PageWidth() const;
    std::int32_t PageHeight() const;
    std::int32_t PageMarginL() const;
    std::int32_t PageMarginT() const;
    std::int32_t PageMarginR() const;
    std::int32_t PageMarginB() const;
    TXRaisedError SetPageWidth(std::int32_t twips);
    TXRaisedError SetPageHeight(std::int32_t twips);
    TXRaisedError SetPageMarginL(std::int32_t twips);
    TXRaisedError SetPageMarginT(std::int32_t twips);
    TXRaisedError SetPageMarginR(std::int32_t twips);
    TXRaisedError SetPageMarginB(std::int32_t twips);

    // ---- View and host values: kept and read back; the office has no use for them ----
    std::int32_t FontSettings = 0;
    std::int32_t ZoomFactor = 100;
    std::int32_t ViewMode = 0;
    std::int32_t ScrollBars = 0;
    std::int64_t RulerHandle = 0;
    bool FormatSelection = false;
    std::int32_t ImageSaveMode = 0;
    bool Visible = false;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    // ---- Text and selection ----
    std::string Text() const;
    TXRaisedError SetText(const std::string& text);
    std::int32_t SelStart() const;
    // -1 puts the selection start at the end of the text.
    TXRaisedError SetSelStart(std::int32_t start);
    std::int32_t SelLength() const;
    TXRaisedError SetSelLength(std::int32_t length);
    std::string SelText() const;
    // A field is replaced only as a whole: a selection that ends within the text a field shows
    // (the text of an input field excepted) raises 380 and changes nothing; SetRTFSelText alike.
    // SetSelText first turns a placeholder field (a text to be typed over) that the selection
    // reaches into into the text it shows.
    // A line feed, a carriage return or the two together in text end a paragraph. The text takes
    // the character formatting of the first character it replaces.
    TXRaisedError SetSelText(const std::string& text);
    std::string RTFSelText() const;
    // RTF put into an empty last paragraph makes it a paragraph of its own: with the paragraph
    // formatting and style the RTF gives it, and nothing of the paragraph it was split from.
    TXRaisedError SetRTFSelText(const std::string& rtf);
    // Puts the whole document of source after the end of this text: its tables (one that starts it
    // among them), frames, pictures, fields and lists, as the office's own format holds them;
    // headers, footers and page set-up stay this document's unless takeStyles. It starts a paragraph of its own,
    // after heading (when not empty) in a plain paragraph of its own; with pageBreak the first of
    // these starts a new page. source keeps its document but for carriage returns within its
    // paragraphs (left there by a text file's line ends), which go, and its fields that show its
    // own document properties or a fixed date, which become the text they show. With takeStyles
    // (for a new document that starts with source) this document takes source's styles, page
    // styles with their headers, footers and frames among them, before the text comes over.
    TXRaisedError AppendDocument(TXTextControl& source, const std::string& heading, bool pageBreak,
                                 bool takeStyles = false);
    // Removes the empty paragraphs of the main text, those of its table cells among them: a
    // paragraph of nothing but spaces, tabs and line breaks (the last one of the text: spaces and
    // line breaks) that holds nothing else, no field, mark, note or anchored object. Headers,
    // footers, frames, page set-up, lists, tables and fields stay as they were. A table cell keeps
    // a paragraph, the text a last paragraph after its last table, two tables a paragraph between
    // them; an empty paragraph that starts a page passes its break and page style on to the
    // paragraph after it, or stays when that one has its own. forWord97: the document is then
    // saved as a Word 97 file, whose section breaks take the place of one of the empty paragraphs
    // after a section's last table; up to two stay there.
    TXRaisedError RemoveEmptyParagraphs(bool forWord97 = false);

    // ---- Selection formatting ----
    // Alignment 0 left, 1 right, 2 centre, 3 justified. Indents, distances and widths in twips;
    // LineSpacing in percent of single spacing, LineSpacingT an exact line height in twips (both
    // take values above 0 only). FrameStyle: bits 1 left, 2 right, 4 top, 8 bottom line, 16 all
    // four. BaseLine: raise (negative: lower) in twips. FontSize in points. Colours as 0x00BBGGRR;
    // a TextBkColor of 0 is no background. FontUnderlineStyle 1 single, 2 double, 3 dotted.
    // A value outside these raises 380 and changes nothing.
    std::int32_t Get(const std::string& member) const;
    TXRaisedError Set(const std::string& member, std::int32_t value);
    std::string FontName() const;
    TXRaisedError SetFontName(const std::string& name);

    // ---- Objects and fields ----
    // The identifier of the object of the group that follows objectId (0: the first), 0 when none.
    std::int32_t ObjectNext(std::int32_t objectId, std::int32_t objectGroup);
    std::int32_t HeaderFooterSelect() const;
    // Makes a text part the one whose fields FieldNext walks; false when the document has none.
    bool SetHeaderFooterSelect(std::int32_t part);
    // The identifier of the field that follows fieldId (0: the first) in the selected part, 0 when
    // none. fieldGroup is accepted for every group.
    std::int32_t FieldNext(std::int32_t fieldId, std::int32_t fieldGroup);
    std::int32_t FieldCurrent() const;
    TXRaisedError SetFieldCurrent(std::int32_t fieldId);
    // The current field's kind and data, tab-separated: "NUMPAGES", "PAGE", "PRINTDATE",
    // "MERGEFIELD", "FORMTEXTBOX", or "FORMDROPDOWN" with its name, help text, entries and
    // w:listEntry w:val="<selected entry>" as the fifth item.
    std::string FieldTypeData() const;
    std::string FieldText() const;
    TXRaisedError SetFieldText(const std::string& text);
    std::int32_t CurrentPages() const;

    // While one lives, the office lays the document out once, when the last one goes, instead of
    // after every change: a run of edits in one long paragraph (a replacement for each match) would
    // otherwise have it lay the paragraph out again for each, a time that grows with the paragraph.
    // Ask nothing of the page layout (pages, PDF) while one lives. Holds nothing once the document
    // is closed, replaced or lost.
    class LayoutHold {
    public:
        explicit LayoutHold(TXTextControl& control);
        ~LayoutHold();
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        TXTextControl& control_;
    };

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// How many times the controls of this process have placed a text's offsets in its document, a walk
// of every paragraph and table cell; reading the text or formatting all of it takes none.
std::uint64_t TextPlacements();

// Why ProtectPdf refuses a password that is not UTF-8 text: PDF readers take a typed password as
// UTF-8, so no reader could open the file with it.
inline constexpr const char* kPdfPasswordNotUtf8 =
    "a PDF password is not UTF-8 text, so no reader could open the file with it";

// Writes the PDF at source to target (a new file) encrypted with AES-256: userPassword opens it,
// masterPassword lifts the restrictions of permissionBits (txPDFAccessPermissions' bits). With no
// master password every permission is granted. False with a text (never a password) when it
// cannot be done, or a password is not UTF-8 text (kPdfPasswordNotUtf8).
bool ProtectPdf(const std::string& source, const std::string& target, const std::string& userPassword,
                const std::string& masterPassword, std::int32_t permissionBits, std::string& errorText);

// The text of a PDF/A save that was asked for passwords.
inline constexpr const char* kPdfANoPasswords =
    "PDF/A does not allow encryption: the PDF passwords cannot be applied, so the file was not written";

}  // namespace platform::textcontrol
