#!/bin/sh
# Runs a saved conversion job; the failed tasks, if any, are saved as a job of their own (/B) that
# can be run again with /J.
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/J$DEMO/Demo Conversion Jobs/Documents to Images.ZQW" "/L$DEMO/Documents to Images [YMD]-[HIS].log" \
     "/B$DEMO/Failed tasks.ZQW" /P
echo "lomf ended with $?"
