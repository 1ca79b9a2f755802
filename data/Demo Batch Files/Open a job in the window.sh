#!/bin/sh
# Opens a conversion job in the window without running it (/O).
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/J$DEMO/Demo Conversion Jobs/Documents to Images.ZQW" /O
