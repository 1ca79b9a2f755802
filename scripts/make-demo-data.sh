#!/usr/bin/env bash
# Makes the demo documents in "data/Demo Data" from our own small HTML and text files in
# scripts/demo-source: LibreOffice turns them into DOCX, DOC, RTF and PDF; the HTML and plain text
# are copied as they are, and one text is written as UTF-16 (little-endian, with a byte-order mark).
# Also writes the text files the special-process demo jobs work on. The results are committed; run
# this again only when the sources change.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=scripts/demo-source
OUT="data/Demo Data"
PROFILE="$(mktemp -d)"
WORK="$(mktemp -d)"
trap 'rm -rf "$PROFILE" "$WORK"' EXIT

mkdir -p "$OUT" "$OUT/Text Files"
convert() {  # convert <source.html> <target extension> <filter> <target name>
  soffice -env:UserInstallation="file://$PROFILE" --headless --norestore \
    --infilter="HTML (StarWriter)" --convert-to "$2:$3" --outdir "$WORK" "$1" >/dev/null
  local made="$WORK/$(basename "${1%.*}").$2"
  # soffice exits 0 even when it could not load the input: check the output.
  [[ -s "$made" ]] || { echo "make-demo-data: $1 was not converted to $2" >&2; exit 1; }
  mv "$made" "$OUT/$4"
}
convert "$SRC/Letter.html" docx "MS Word 2007 XML" "Letter.docx"
convert "$SRC/Report.html" doc "MS Word 97" "Report.doc"
convert "$SRC/Notes.html" rtf "Rich Text Format" "Notes.rtf"
convert "$SRC/Price List.html" pdf "writer_pdf_Export" "Price List.pdf"
cp "$SRC/Brochure.html" "$OUT/Brochure.html"
cp "$SRC/Readme.txt" "$OUT/Readme.txt"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$SRC/Greetings.utf8"; } > "$OUT/Greetings (UTF-16).txt"

# Inputs of the special processes: two parts to append, a list with empty lines, a text to search.
printf 'Shopping list, part one\r\nFlour\r\nEggs\r\n' > "$OUT/Text Files/Part 1.txt"
printf 'Shopping list, part two\r\nApples\r\nHoney\r\n' > "$OUT/Text Files/Part 2.txt"
printf 'Guests\r\n\r\nAnna\r\n\r\n\r\nBruno\r\n\r\nCarla\r\n' > "$OUT/Text Files/Guests with empty lines.txt"
printf 'The meeting is on Monday.\r\nOn Monday the hall opens at six.\r\n' > "$OUT/Text Files/Meeting.txt"
echo "make-demo-data: wrote $(find "$OUT" -type f | wc -l) files to $OUT"

# The demo conversion jobs: one line per task, each cell followed by a TAB, CR LF line ends, then
# the end mark. Paths start from the user's copy of the demo folders (%APPDATA%) and write below
# the home folder (%USERPROFILE%), which every user has.
JOBS="data/Demo Conversion Jobs"
mkdir -p "$JOBS"
DATA='%APPDATA%/Brimwell, Inc/Loomfold/Demo Data'
RESULT='%USERPROFILE%/Loomfold Demo Output'
row() {  # row <options> <letters> <number> <action> <input> <type> <type text> <output> <type> <type text>
  printf '%s\t' "$@" ""
  printf '\r\n'
}
end_mark() { printf '\t\t*\t\t\t\t\t\t\t\t\r\n'; }
PAGE='*^0^FALSE^75^100^0^0^0^'
{
  row "$PAGE" "" 1 C "$DATA/*.docx" 13 DOCX "$RESULT/*.jpg" 1 jpg
  row "$PAGE" "" 2 C "$DATA/*.doc" 9 DOC "$RESULT/*.png" 8 png
  row '*^1^FALSE^75^100^0^0^1^' "" 3 C "$DATA/*.rtf" 5 RTF "$RESULT/*.tif" 3 tif
  row "$PAGE" "" 4 C "$DATA/*.html" 4 HTM "$RESULT/*.bmp" 2 bmp
  row "$PAGE" "" 5 C "$DATA/Readme.txt" 1 TXT "$RESULT/Readme.gif" 4 gif
  row "$PAGE" "" 6 C "$DATA/Greetings (UTF-16).txt" 6 TXT "$RESULT/Greetings.png" 8 png
  row '1-2^0^FALSE^90^150^0^0^0^' "" 7 C "$DATA/*.pdf" 12 PDF "$RESULT/*.jpg" 1 jpg
  end_mark
} > "$JOBS/Documents to Images.ZQW"
{
  row "$PAGE" "" 1 C "$DATA/*.docx" 13 DOCX "$RESULT/*.png" 8 png
  row "" "" 2 S50 "$DATA/Text Files/Part *.txt" 1 TXT "$RESULT/Shopping list.txt" 1 TXT
  row "" "" 3 S55 "$DATA/Text Files/Guests with empty lines.txt" 1 TXT "$RESULT/Guests.txt" 1 TXT
  row "" "D          Find{{Monday}}Replace{{Tuesday}}" 4 S56 "$DATA/Text Files/Meeting.txt" 1 TXT "$RESULT/Meeting.txt" 1 TXT
  row "" "T32 S1 W30" 5 S60 "/bin/echo" 1 TXT "Loomfold demo: the special processes are done." 1 TXT
  end_mark
} > "$JOBS/Special Processes.ZQW"
echo "make-demo-data: wrote the demo conversion jobs to $JOBS"
