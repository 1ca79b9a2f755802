#!/usr/bin/env bash
# Pictures of the windows on a virtual display: the main window with a job loaded, after a run, the
# Log tab and the about box, as PNG files in the folder named (default: build/screens). For people
# to look at, not a test.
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
if [[ -z "$job" && -f "$demo" ]]; then job="$demo"; fi

cmake --build "$build" --target loomfold_screens >/dev/null
mkdir -p "$out"
args=("$out")
[[ -n "$job" ]] && args+=("$job")
# A private runtime folder and home keep the pictures' settings away from the user's own.
export HOME="$out/work-home" XDG_CONFIG_HOME="$out/work-home/.config" XDG_RUNTIME_DIR="$out/work-runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The demo job names its documents where a first start of lomf copies them (%APPDATA%).
settings="$XDG_CONFIG_HOME/Brimwell, Inc/Loomfold"
rm -rf "$settings/Demo Data" && mkdir -p "$settings" && cp -r "$root/data/Demo Data" "$settings/"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/ui/loomfold_screens" "${args[@]}"
echo "screens: pictures in $out"
