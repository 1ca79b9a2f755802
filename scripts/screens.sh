#!/usr/bin/env bash
# Pictures of the windows on a virtual display, as numbered PNG files in the folder named (default:
# build/screens): the main window with a job loaded, each menu, the editor on every row of the job
# and of the demo job "Special Processes", a box over its window, the window after a run and its
# Log tab, every dialog (each tab page), the language window, the scheduler and the scheduler
# armed, and the PDF-to-text control's two dialogs. For people to look at, not a test; what can be
# measured is checked by the window tests (ui/window_fit_test.cpp).
#
#   scripts/screens.sh [picture folder] [job file]
# Without a job file the demo job "Documents to Images" of the data folder is used when it is there,
# else a small job of PDFs made on the spot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="${1:-$build/screens}"
job="${2:-}"
demo="$root/data/Demo Conversion Jobs/Documents to Images.ZQW"
special="$root/data/Demo Conversion Jobs/Special Processes.ZQW"
if [[ -z "$job" && -f "$demo" ]]; then job="$demo"; fi

cmake --build "$build" --target loomfold_screens >/dev/null
mkdir -p "$out"
args=("$out")
[[ -n "$job" ]] && args+=("$job")
[[ -n "$job" && -f "$special" ]] && args+=("$special")
# A private runtime folder and home keep the pictures' settings away from the user's own.
export HOME="$out/work-home" XDG_CONFIG_HOME="$out/work-home/.config" XDG_RUNTIME_DIR="$out/work-runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The demo job names its documents where a first start of lomf copies them (%APPDATA%).
settings="$XDG_CONFIG_HOME/Brimwell, Inc/Loomfold"
rm -rf "$settings/Demo Data" && mkdir -p "$settings" && cp -r "$root/data/Demo Data" "$settings/"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/ui/loomfold_screens" "${args[@]}"
echo "screens: pictures in $out"
