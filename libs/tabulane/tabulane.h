/* Tabulane: rewrites text and CSV files (libtabulane.so.1).
 *
 * Every export returns a 32-bit integer and never throws or aborts. Paths and texts are
 * NUL-terminated UTF-8 strings; a null pointer counts as an empty text.
 *
 * Text mode: files are read with CR LF taken as LF and a byte 0x1A ending the file, and written
 * with every LF as CR LF, except where an operation below keeps a file's own line ends. A file's
 * line ends are those of its first line end (CR LF, or LF alone). The rewriting operations see a line longer than 31998
 * characters as consecutive pieces of 31998 characters, each treated as a line of its own. NUL bytes are ordinary
 * characters in file operations.
 *
 * Replacing a target: the new content is written to a temporary file created exclusively beside
 * the target (its name is the target's with ".TMP" and a unique suffix), then renamed over it. The
 * target therefore stays intact after every failure, and no temporary file is left behind. An
 * append rebuilds its target the same way, from the target's own bytes and what it adds. The
 * rename is tried 21 times, one second apart, before the operation gives up; the environment
 * variable TABULANE_RETRY_PAUSE_MS (read once, at the first retry) sets another pause.
 *
 * Result codes of the operations that return a status:
 *    0  success; also where there is nothing to do (a "*" crop list, a missing source of the
 *       plain ConcatenateTwoTextFilesEx append, the three list concatenations while their source
 *       list is empty)
 *   -2  the output side failed: empty target path, the temporary file or target cannot be created,
 *       opened or written (also when memory runs out); for DeleteEmptyLinesFromTextFile also the
 *       final rename
 *   -3  the input side failed: empty source path, a source that exists but cannot be read (a
 *       folder, no permission, a read error), a source that is the target itself (appends); for
 *       the CSV file operations also the final rename; in the path-header append, any of its own
 *       file steps
 *   -5  a range list that does not parse, or a line with more than 100000 fields in
 *       PadCSVFileForFixedLengthFields (the target is then left as it was)
 *   -6  a required argument is missing: no range list for PadCSVFileForFixedLengthFields, or an
 *       empty new delimiter for the delimiter changes
 */
#ifndef LOOMFOLD_LIBS_TABULANE_TABULANE_H
#define LOOMFOLD_LIBS_TABULANE_TABULANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef TABULANE_BUILDING
#define TABULANE_API __attribute__((visibility("default")))
#else
#define TABULANE_API
#endif

/* Size in bytes of the sLine buffer the four line operations change in place: they read the line
 * up to its NUL or the end of this buffer, and write at most this many bytes, NUL included. */
#define TABULANE_LINE_BUFFER_SIZE 32000

/* Number of int32_t elements of a ToDoItems array (room for 12500 first/last pairs). */
#define TABULANE_TODO_ITEMS_SIZE 25000

/* ---- Text files ---------------------------------------------------------------------------- */

/* Appends sSourceFile to sTargetFile in text mode.
 * lPlaceFilePath != 1 (plain append): the target is created when missing (-2 when it cannot be
 * opened); a missing source appends nothing and gives 0; a line end is written first when the
 * target is not empty and does not end with LF; a form feed (0x0C) follows when lAddPageBreak is
 * exactly 1; then the source is copied.
 * Line ends: the target keeps its own; a target without any takes the source's; where neither
 * has any, CR LF. All that is written (line ends, path lines, the source's lines) uses that one
 * kind, so a target never mixes them.
 * A UTF-8 byte order mark (EF BB BF) at the source's start is copied only where it starts the
 * target (an empty target, with nothing written before the source); a target's own mark stays at
 * its start when its path line goes in front. So no mark ever stands in mid-file.
 * lPlaceFilePath == 1 (path header): an existing target whose first line does not begin with its
 * own path first gets that path as line 1; then a form feed (when lAddPageBreak is non-zero) and
 * the source's path go in as one line, followed by the source (a missing source adds only its
 * path line). A target that cannot be opened or rebuilt gives -3, a write that fails -2.
 * On every failure the target keeps its former content. */
TABULANE_API int32_t ConcatenateTwoTextFilesEx(const char* sSourceFile, const char* sTargetFile, int32_t lAddPageBreak,
                                               int32_t lPlaceFilePath);

/* The plain append without page break, except that a missing source gives -3. */
TABULANE_API int32_t ConcatenateTwoTextFiles(const char* sSourceFile, const char* sTargetFile);

/* Appends UTF-16 text byte-exactly: the target is created when missing (-2 when it cannot be
 * opened), the source read in 2-byte units (-3 when it cannot be read); the first unit 0xFEFF (a
 * byte order mark) of the source is copied, later ones are dropped, a trailing odd byte is not
 * copied. Nothing is done about the target's own byte order mark. */
TABULANE_API int32_t ConcatenateTwoUnicodeTextFiles(const char* sSourceFile, const char* sTargetFile);

/* Copies sSourceFile to sTargetFile (which may be the same path) without its blank lines: each
 * line loses its line end and trailing blanks, tabs, CR, LF, VT and FF; what is left, leading
 * white space included, is written with the source's line ends (CR LF when it has none); an
 * empty remainder is dropped.
 * -3 when the source cannot be read; -2 when the target cannot be written or put in place. */
TABULANE_API int32_t DeleteEmptyLinesFromTextFile(const char* sSourceFile, const char* sTargetFile);

/* 1 when the file holds UTF-16LE text, else 0 (also when it cannot be read). The first 10 bytes
 * decide (an odd last byte read is left out), by the rule the whole program applies to a text
 * file: FF FE at the start is Unicode; otherwise the bytes, taken as little-endian 16-bit units,
 * are Unicode when at least half of the units have a NUL high byte and fewer units have a NUL low
 * byte (so FE FF, big-endian, is not, and one stray NUL does not make 8-bit text Unicode). */
TABULANE_API int32_t IsUnicodeFile(const char* sFileToTest);

/* ---- CSV lines (change sLine in place; the buffer holds TABULANE_LINE_BUFFER_SIZE bytes) ------
 * Each returns 1 when it produced a line and 0 when the given line was empty (the buffer is then
 * unchanged). A result longer than the buffer is cut to fit. A double quote switches between
 * outside and inside a quoted part and stays in the text. */

/* Encloses the line (without its final LF) in double quotes, every comma becoming quote, comma,
 * quote (commas inside quotes too); a LF follows. */
TABULANE_API int32_t PadCSVLineWithQuotes(char* sLine);

/* Every comma outside quotes becomes the first character of sNewDelimiter. 0 and no change when
 * sNewDelimiter is empty. */
TABULANE_API int32_t CSVLineChangeDelimitationChar(char* sLine, const char* sNewDelimiter);

/* Removes the commas at the end of the line's text (the line without its final LF); the first
 * character always stays. A LF follows. */
TABULANE_API int32_t TrimCSVLine(char* sLine);

/* Every comma outside quotes becomes blank, comma, blank; the result keeps at most 31997
 * characters. */
TABULANE_API int32_t PadCSVLineWithSpaces(char* sLine);

/* ---- CSV files (rewrite sSourceFile into sTargetFile line by line; they may be the same) ------
 * Checks in order: an empty target gives -2, an empty or unreadable source -3, a temporary file
 * that cannot be created -2; a rename that gives up -3. */

/* Each line as PadCSVLineWithQuotes. */
TABULANE_API int32_t EncaseEachFieldWithQuotes(const char* sSourceFile, const char* sTargetFile);

/* Each line as CSVLineChangeDelimitationChar; -6 when sNewDelimiter is empty. */
TABULANE_API int32_t CSVFileChangeDelimitationChar(const char* sSourceFile, const char* sTargetFile,
                                                   const char* sNewDelimiter);

/* Every first character of sOldDelimiter outside quotes becomes the first character of
 * sNewDelimiter; -6 when sNewDelimiter is empty. */
TABULANE_API int32_t TXTFileChangeDelimitationChar(const char* sSourceFile, const char* sTargetFile,
                                                   const char* sOldDelimiter, const char* sNewDelimiter);

/* Each line as TrimCSVLine. */
TABULANE_API int32_t TrimCSVFile(const char* sSourceFile, const char* sTargetFile);

/* Each line as PadCSVLineWithSpaces, but never cut. */
TABULANE_API int32_t PadCSVFileWithASpaces(const char* sSourceFile, const char* sTargetFile);

/* Reads the file as one byte stream with one quoted state, so a quoted field may span lines;
 * inside quotes every byte below 0x20 is dropped. */
TABULANE_API int32_t RemoveControlCharactersFromFileInQuotesOnly(const char* sSourceFile, const char* sTargetFile);

/* Drops the lines that, without trailing white space, hold only commas and blanks or nothing. */
TABULANE_API int32_t RemoveEmptyLinesFromCSVFile(const char* sSourceFile, const char* sTargetFile);

/* Keeps the rows (numbered from 1) the range list names. A list holding "*" gives 0 and touches
 * no file; a list that does not parse gives -5. */
TABULANE_API int32_t CropCSVFileToSpecificRows(const char* sSourceFile, const char* sTargetFile, const char* sToDoList);

/* Keeps the fields the range list names, pair by pair in list order (duplicates included), joined
 * with commas; a final LF or CR of a line becomes a blank of its last field. "*" gives 0 and
 * touches no file; a list that does not parse gives -5. */
TABULANE_API int32_t CropCSVFileToSpecificColumns(const char* sSourceFile, const char* sTargetFile,
                                                  const char* sToDoList);

/* Pads the fields the range list names (the list "0" names every field; a list that does not
 * parse names none) to lFieldLength: the field loses its surrounding white space and gets
 * sPadText once per missing character, in front when lPadAtFront is non-zero. -6 when sToDoList is
 * a null pointer; -5 when a line has more than 100000 fields. */
TABULANE_API int32_t PadCSVFileForFixedLengthFields(const char* sSourceFile, const char* sTargetFile,
                                                    int32_t lFieldLength, const char* sPadText, int32_t lPadAtFront,
                                                    const char* sToDoList);

/* ---- Range lists ------------------------------------------------------------------------- */

/* Parses a list such as "1-3,5,9-12" into first/last pairs stored one after the other in
 * ToDoItems, which must hold TABULANE_TODO_ITEMS_SIZE elements. A text holding "*" gives the
 * single pair {1, lMaxValue}. Returns the number of pairs; 0 for an empty or invalid list (an open
 * range as in "5-", an odd count as in "1-3-5") or a null ToDoItems. Numbers beyond the 32-bit
 * range are taken as the nearest 32-bit value. When the text ends with a digit and there is room,
 * two elements -1, -1 follow the last pair. */
TABULANE_API int32_t FillToDoItemsArray(const char* sToDoList, int32_t* ToDoItems, int32_t lMaxValue);

/* 1 when first <= lNumber <= last for one of the first lItemCount pairs of ToDoItems (at most
 * 12500 are looked at), else 0. */
TABULANE_API int32_t bIsValidToDo(const int32_t* ToDoItems, int32_t lNumber, int32_t lItemCount);

/* ---- Concatenations over the library's source list ---------------------------------------
 * Each makes sTargetFile anew from the files of a process-wide list of sources, in index order:
 * ConcatenateSpreadsheet keeps the first line of the first source only (one header line in all),
 * ConcatenateAll keeps every line, ConcatenateAllSkipFirstLine drops the first line of every
 * source. No export fills the list, so today each writes an empty target (created when missing,
 * emptied when it held something) and returns 0. -2 for an empty target path or a target that
 * cannot be written, -3 for a listed source that cannot be read; on a failure the target is left
 * as it was. */
TABULANE_API int32_t ConcatenateSpreadsheet(const char* sTargetFile);
TABULANE_API int32_t ConcatenateAll(const char* sTargetFile);
TABULANE_API int32_t ConcatenateAllSkipFirstLine(const char* sTargetFile);

#ifdef __cplusplus
}
#endif

#endif
