#!/usr/bin/env bash
# The demo in one command: installs what is missing, builds lomf, and runs the demo conversion job
# through lomf's command line on the bundled demo documents, then says where the images are and
# shows the job's log. Everything the demo makes stays below build/demo-home (its own home folder),
# so your own settings are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lomf

LOMF="$PWD/$BUILD_DIR/app/lomf"
DEMO_HOME="$PWD/$BUILD_DIR/demo-home"
rm -rf "$DEMO_HOME"
mkdir -p "$DEMO_HOME"
export HOME="$DEMO_HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME
SETTINGS="$HOME/.config/Brimwell, Inc/Loomfold"
LOG="$HOME/demo.log"

# The first start copies the demo folders into the settings folder; the job names them from there.
echo "demo: running lomf \"/J$SETTINGS/Demo Conversion Jobs/Documents to Images.ZQW\" \"/L$LOG\" /P"
set +e
"$LOMF" "/J$SETTINGS/Demo Conversion Jobs/Documents to Images.ZQW" "/L$LOG" /P
status=$?
set -e

echo
echo "demo: lomf ended with exit code $status (0 success, 252 some files failed, 253 bad switches)"
echo "demo: the images are in $HOME/Loomfold Demo Output:"
ls -1 "$HOME/Loomfold Demo Output" | sed 's/^/  /'
echo "demo: the job's log ($LOG):"
sed 's/^/  /' "$LOG"
exit "$status"
