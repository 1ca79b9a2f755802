#!/bin/sh
# Converts every DOCX of the demo documents into JPEG pages, writes a log and passes a failure on
# as the exit code (/P). The quotes keep the shell from reading "*" and the blanks in the paths.
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/S$DEMO/Demo Data/*.docx" "/T$HOME/Loomfold Demo Output/*.jpg" /C1 "/L$DEMO/Convert Word documents to JPEG.log" /P
echo "lomf ended with $? (0 success, 252 some files failed, 253 bad switches)"
