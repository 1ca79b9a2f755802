#!/bin/sh
# Converts the demo RTF files into PNG images saved in the documents' own folder (/G).
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/S$DEMO/Demo Data/*.rtf" /C8 /G "/L$DEMO/Save images beside the documents.log" /P
echo "lomf ended with $?"
