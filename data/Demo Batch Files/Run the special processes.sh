#!/bin/sh
# Runs the job that appends files, removes empty lines, searches and replaces, and launches a program.
DEMO="${XDG_CONFIG_HOME:-$HOME/.config}/Brimwell, Inc/Loomfold"
lomf "/J$DEMO/Demo Conversion Jobs/Special Processes.ZQW" "/L$DEMO/Special Processes.log" /P
echo "lomf ended with $?"
