/* Text and HTML extraction from PDF files (libzqwpdf.so.1).
 *
 * A plain C interface: strings are NUL-terminated UTF-8, integers 32-bit, the
 * document handle an int32_t that the caller owns and passes by address.
 * The library keeps no pointer to any string passed in and hands out no
 * memory, so there is nothing for the caller to free; the one call that gives
 * a text copies it into a buffer of the size its caller names. No call throws
 * or aborts the caller on bad input: every failure is a return value.
 *
 * Settings (page-break string, quiet flag, the 22 layout thresholds) are kept
 * per thread: a setter changes what later conversions on the same thread use.
 * Documents are independent; several may be open at once and each may be used
 * from any thread (calls on one handle are serialised).
 *
 * Usual order: OpenPDF, the setters, GetNumPages, ConvertPDFToTextFile or
 * ConvertPDFToHTMLFile, ClosePDF (also after a failed OpenPDF).
 */
#ifndef LOOMFOLD_PLATFORM_PDFTEXT_PDFTEXT_H
#define LOOMFOLD_PLATFORM_PDFTEXT_PDFTEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the PDF at `path` and writes a new handle into `*handle`.
 * `ignoreProtect` non-zero extracts even when the document forbids copying
 * text; `userPassword` and `ownerPassword` may be NULL or empty.
 * Returns 0 opened; 1 not a PDF file or not openable (missing, a folder, a
 * FIFO or device (refused at once, never read), unreadable, no PDF header); 2 the page tree cannot be read; 3 the file
 * is damaged beyond repair; 4 encrypted and neither password opens it; 5 the document forbids copying text,
 * `ignoreProtect` is 0 and the owner password was not given. On any status but 0, `*handle` is set to 0. */
int32_t OpenPDF(const char* path, int32_t ignoreProtect, const char* userPassword, const char* ownerPassword,
                int32_t* handle);

/* Number of pages of an open document; 0 for a NULL, closed or unknown handle.
 * Never more than the objects in the file, whatever its page tree claims. */
int32_t GetNumPages(int32_t* handle);

/* Converts pages `firstPage` to `lastPage` (1-based) into `outputPath` as
 * UTF-8 text with LF line ends: one line per text line, words separated by
 * one blank, a blank line after each block, and the page-break string after
 * every page. A first page below 1 means 1; a last page below 1 or past the
 * end means the last page; a first page after the last is a failure.
 * The file is written under a temporary name in the same folder and renamed
 * when complete. Returns non-zero on success, 0 on failure (bad handle, page
 * range, blank output path, output path naming the input PDF itself, a page
 * MuPDF cannot load, a page whose text was lost to damage (MuPDF reported
 * an error reading it, or any warning in a file it had to repair), any write
 * or rename failure); after a failure no output
 * file exists that was not there before, and an existing one is untouched. */
int32_t ConvertPDFToTextFile(int32_t firstPage, int32_t lastPage, int32_t* handle, const char* outputPath);

/* As ConvertPDFToTextFile, writing one UTF-8 HTML document: the document's
 * title (or the PDF's file name) as title, then per page a
 * <div class="page" id="pageN"> holding a <div class="flow"> per column
 * flow and a <p> per block, lines ended by <br>, with <b>, <i>, <sub> and
 * <sup> runs; the page-break string, as given, after every page's div.
 * Everything taken from the PDF is escaped; the output holds no script, link
 * or style taken from the PDF. */
int32_t ConvertPDFToHTMLFile(int32_t firstPage, int32_t lastPage, int32_t* handle, const char* outputPath);

/* Private to the controls that ship with this library: exported under the
 * version ZQWPDF_PRIVATE, not the interface's ZQWPDF_1, and declared by no
 * installed header; a host reads the cause from the control's ErrorString.
 * Why this thread's last ConvertPDFToTextFile or ConvertPDFToHTMLFile
 * failed, in a few words: what the system said when the output file could
 * not be made or written ("No space left on device", "Is a directory",
 * "No such file or directory"), or what was refused ("page 4 cannot be read",
 * "page 5 is past the last page, 3", "the page range is reversed: first
 * page 5, last page 3", "the output file is the PDF being
 * read"); empty after a success. Copies as much of it as fits, with a NUL,
 * into `buffer` of `size` bytes (nothing when `buffer` is NULL or `size` is
 * below 1) and returns its whole length in bytes. */
int32_t GetConvertFailure(char* buffer, int32_t size);

/* Closes the document and sets `*handle` to 0. Does nothing for NULL, 0, an
 * unknown handle or one already closed. */
void ClosePDF(int32_t* handle);

/* Text written after every page (copied; NULL means empty). Default: empty. */
void SetPageBreakString(const char* text);

/* Non-zero silences MuPDF's warnings and errors; 0 lets them reach stderr
 * (the default). Applies to later calls from the same thread. */
void SetErrQuiet(int32_t quiet);

/* Layout thresholds. All are ratios to the font size (of the larger of the
 * two things compared) unless stated otherwise; any value is accepted and
 * only changes the decisions, and the defaults are those in brackets.
 *
 * Words. A gap is the distance from the end of one glyph to the start of
 * the next along the line; negative when they overlap. */
/* [0.15] Gaps at least this wide end a word. Explicit space glyphs always do. */
void SetwordMinSpaceWidth(double value);
/* [2.0] Gaps wider than this end the line: the text beyond belongs to
 * another line (a table cell, another column). */
void SetwordMaxSpaceWidth(double value);
/* [0.09] and [1.5]: the two above for glyphs of fonts without widths of their
 * own, whose boxes only approximate the drawn glyphs (substituted fonts,
 * Type 3 fonts). */
void SetwordDefMinSpaceWidth(double value);
void SetwordDefMaxSpaceWidth(double value);
/* [0.4] and [0.0]: a word whose text equals an earlier word's and whose
 * baseline lies at most dupMaxDeltaY and whose start lies at most
 * dupMaxDeltaX from it is an overprinted copy and is left out. */
void SetdupMaxDeltaY(double value);
void SetdupMaxDeltaX(double value);

/* Lines. */
/* [0.3] A line may overlap the line above it vertically by at most this much
 * and still be stacked under it in one block; lines overlapping more stand
 * side by side. */
void SetlineOverlapSlack(double value);
/* [0.1] Words whose baselines differ by at most this share a line; a
 * greater difference makes a new line or a sub- or superscript. */
void SetlineMaxBaselineDelta(double value);
/* [1.4] Largest ratio of the font sizes of neighbouring words of one line. */
void SetlineMaxFontSizeRatio(double value);
/* [-0.5] Smallest gap between neighbouring words of one line; a word
 * overlapping its neighbour further starts another line. */
void SetlineMinDeltaX(double value);
/* [0.3] Smallest vertical overlap of a subscript (superscript) with its base
 * line, as a ratio to the script's own height. */
void SetlineMinSubscriptOverlap(double value);
void SetlineMinSuperscriptOverlap(double value);
/* [0.4] and [1.01]: the range of the ratio script font size / base font size
 * for subscripts and for superscripts. */
void SetlineMinSubscriptFontSizeRatio(double value);
void SetlineMinSuperscriptFontSizeRatio(double value);
void SetlineMaxSubscriptFontSizeRatio(double value);
void SetlineMaxSuperscriptFontSizeRatio(double value);
/* [0.2] Widest gap between the base text and a following subscript
 * (superscript), as a ratio to the base font size. A script that fails any
 * of these tests stays a line of its own. */
void SetlineMaxSubscriptDeltaX(double value);
void SetlineMaxSuperscriptDeltaX(double value);

/* Blocks and flows. */
/* [2.0] Largest baseline-to-baseline distance of two successive lines of a
 * block. */
void SetblkMaxSpacing(double value);
/* [1.3] Largest ratio of a line's font size to its block's (the block's
 * first line). */
void SetblkMaxFontSizeRatio(double value);
/* [0.5] A block counts as above another (for reading order, and for
 * following it down a column) even when it overlaps it vertically by up to
 * this much. */
void SetblkOverlapSlack(double value);
/* [1.0] Largest vertical gap from one block to the next below it in the same
 * column for both to belong to one flow; flows are read as a whole, columns
 * left to right, before the text below a full-width block. */
void SetflowMaxDeltaY(double value);

#ifdef __cplusplus
}
#endif

#endif
