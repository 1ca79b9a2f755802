/* Fenmoor (libfenmoor.so.1): search and replace with a Perl-compatible regular expression over one
 * file, or over the files of a folder that match a mask (optionally also the folders one level
 * below), keeping a record of every replacement for the caller to read afterwards.
 *
 * Calling order: set the options; call SearchAndReplaceRegEx. A threaded run returns its slot at
 * once: poll GetCurrentFile (NULL once the run has ended), GetFolderProgress and GetSearchCount, stop
 * it with KillThread if wanted. Once the run has ended read Error, GetSearchCount and the records,
 * then release the slot with KillThread. Call CleanUpFenmoor before unloading the library.
 *
 * Paths and texts are NUL-terminated 8-bit strings (UTF-8 paths). No call throws or ends the process;
 * every failure is a result code. A NULL path or text counts as the empty string.
 *
 * Threads: every export may be called from any thread. Runs in different slots do not share working
 * state; synchronous runs (slot 0) take turns. Options are process-wide and read by a run when it
 * uses them (once per file), so change them only between runs.
 */
#ifndef LOOMFOLD_LIBS_FENMOOR_FENMOOR_H
#define LOOMFOLD_LIBS_FENMOOR_FENMOOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(FENMOOR_BUILDING_LIBRARY)
#define FENMOOR_API __attribute__((visibility("default")))
#else
#define FENMOOR_API
#endif

/* Slots 0..99: 0 serves synchronous runs, 1..99 worker threads. */
#define FENMOOR_SLOT_COUNT 100
/* GetRecordPath and GetRecordText copy at most 500 bytes and a terminating NUL: the caller's buffer
 * must hold at least FENMOOR_RECORD_BUFFER_SIZE bytes. */
#define FENMOOR_RECORD_BUFFER_SIZE 501

/* Result codes. 1 to 16 are the expression wrapper's error numbers, from compiling the expression or
 * from searching a file (1 internal error, 2 invalid repeat counts in {}, 3 pattern error, 4 ? * +
 * invalid, 5 unbalanced {}, 6 unbalanced [], 7 collation error, 8 bad class, 9 bad escape sequence,
 * 10 empty expression, 11 unbalanced (), 12 bad range inside [], 13 expression too big, 14 failed to
 * get memory, 15 bad back reference, 16 bad argument). 14 is also what an expression gets that
 * backtracks past the match limit (the replacements made before it in that file are kept), and a
 * file too large for memory. 17 (no match) only ends the search of a file and is never a result. */
enum FenmoorResultCodes {
    FENMOOR_SUCCESS = 0,
    FILE_RENAME_ERROR = -1,      /* the rewritten file could not be written or put in place; the original is intact */
    THREAD_NOT_ACTIVE = -2,      /* slot outside 0..99, or not active */
    THREAD_KILLED = -3,          /* stopped by KillThread; the file being searched is unchanged */
    INPUT_FILE_ERROR = -4,       /* the path matches nothing, a file or folder cannot be read, a file named
                                    directly is not a regular file, or a file's text is 2 GiB or larger
                                    once read into UTF-8 */
    THREAD_MAX = -9,             /* no free slot among 1..99 */
    THREAD_CREATION_ERROR = -14, /* the worker thread could not be started; the slot is left free */
    INVALID_RECORD_NUMBER = -22  /* record index outside 0 .. count - 1 */
};

/* Options. A switch is on when the low byte of bValue is non-zero. The byte options return the
 * stored byte (the low byte of bValue); the four flag options return the new flag word (case
 * insensitive 1, multi-line 2, no match at a line start 4, no match at a line end 8; initially 0). */
FENMOOR_API int32_t DoSubFolders(int32_t bValue);          /* default off: also the folders one level below */
FENMOOR_API int32_t WholeWordOnly(int32_t bValue);         /* default off: letters and digits of any script, "_", "-"
                                                              may not touch a match */
FENMOOR_API int32_t CaseSensitive(int32_t bValue);         /* default on */
FENMOOR_API int32_t MultiLine(int32_t bValue);             /* default off: ^ and $ also at line breaks */
FENMOOR_API int32_t BeginningOfLine(int32_t bValue);       /* default on; off rejects matches at a line start */
FENMOOR_API int32_t EndOfLine(int32_t bValue);             /* default on; off rejects matches before CR or LF */
FENMOOR_API int32_t ByteOffsetsOnly(int32_t bValue);       /* default off: records hold the offset twice */
FENMOOR_API int32_t UseRegularExpressions(int32_t bValue); /* default on; off: find and replacement are literal */
FENMOOR_API int32_t RunOnSeparateThread(int32_t bValue);   /* default on */

/* Starts a run. sPath is a file, or a folder and a mask ("*", "?", case-insensitive; "*.*" is every
 * name) joined by "/"; a relative path is taken from the working directory at the call. Every
 * accepted match is replaced (with regular expressions on, \1 to \9 in sReplaceString stand for the
 * sub-matches, each at its first occurrence) and recorded. A file is rewritten only when something in
 * it was replaced, through a new temporary file beside it renamed over it. Only regular files are
 * searched.
 * A file's text is searched by whole characters in its own encoding (UTF-16LE, UTF-8, else
 * Windows-1252), case ignored for every letter when CaseSensitive is off; the find and replacement
 * texts are UTF-8 (anything else is read as Windows-1252). A match, or a sub-match, that would cut a
 * character in two is no match. A replacement the file's encoding cannot hold gives 16 with the file
 * unchanged.
 * Threaded: the slot 1..99 at once, or THREAD_MAX, THREAD_CREATION_ERROR; a compile error is then
 * read with Error. Synchronous (slot 0): the run's result, a compile error at once. */
FENMOOR_API int32_t SearchAndReplaceRegEx(const char* sPath, const char* sFindString, const char* sReplaceString);

/* Copy a record's file path or matched text (at most 500 bytes, cut, and a NUL) into sBuffer, which
 * holds at least FENMOOR_RECORD_BUFFER_SIZE bytes; sBuffer is set to "" first, also on failure.
 * 0, THREAD_NOT_ACTIVE or INVALID_RECORD_NUMBER. Records are complete once the run has ended. */
FENMOOR_API int32_t GetRecordPath(char* sBuffer, int32_t lThread, int32_t lRecord);
FENMOOR_API int32_t GetRecordText(char* sBuffer, int32_t lThread, int32_t lRecord);

/* The record's 0-based line and column of the match start (with ByteOffsetsOnly, its offset twice),
 * counted in characters whatever the file's encoding, without NUL bytes, after a byte-order mark and
 * after the earlier replacements in the same file. 0, -2 or -22; the outputs are written only on 0. */
FENMOOR_API int32_t GetRecordLocus(int32_t lThread, int32_t lRecord, int32_t* lLine, int32_t* lColumn);

/* Number of records of an active slot, else THREAD_NOT_ACTIVE. */
FENMOOR_API int32_t GetSearchCount(int32_t lThread);

/* The slot's result code, active or not; THREAD_NOT_ACTIVE outside 0..99. */
FENMOOR_API int32_t Error(int32_t lThread);

/* Fraction of the current folder's files finished; 0.0 when none were counted (a single file);
 * -1.0 for a slot outside 0..99 or not active. */
FENMOOR_API double GetFolderProgress(int32_t lThread);

/* While the slot's worker is running: the file it is on, as a copy that stays valid until the same
 * calling thread calls GetCurrentFile again. NULL otherwise (also for slot 0, whose runs end before
 * SearchAndReplaceRegEx returns). */
FENMOOR_API const char* GetCurrentFile(int32_t lThread);

/* A running worker is asked to stop (its result becomes THREAD_KILLED and the slot is freed once it
 * notices); a finished slot is released, its records freed for reading. Nothing outside 0..99. */
FENMOOR_API void KillThread(int32_t lThread);

/* Stops every worker, waits for it, and frees every slot and record. */
FENMOOR_API void CleanUpFenmoor(void);

#ifdef __cplusplus
}
#endif

#endif
