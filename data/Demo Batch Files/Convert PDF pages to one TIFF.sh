#!/bin/sh
# Renders pages 1 and 2 of every demo PDF at 150 dpi into one LZW-compressed TIFF per PDF (/1 pages,
# /2 compression, /5 resolution, /8 one file for all pages).
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/S$DEMO/Demo Data/*.pdf" "/T$HOME/Loomfold Demo Output/*.tif" /11-2 /21 /5150 /81 "/L$DEMO/Convert PDF pages to one TIFF.log" /P
echo "lomf ended with $?"
