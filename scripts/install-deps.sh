#!/usr/bin/env bash
# Installs every Debian package Loomfold needs to build, run, test and benchmark.
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

PACKAGES=(
  # build; clang-format checks that every tracked source keeps the house layout (scripts/test.sh)
  cmake ninja-build pkg-config g++ git clang-format
  googletest libgtest-dev
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 libqt6test6
  # Qt's own texts (file dialogs, standard buttons) in the languages the program ships
  qt6-translations-l10n
  # office engine and its C++ SDK. Not the -nogui build: it ships no UI description files, and
  # the office aborts when it lays out a document with comments in a view without them.
  libreoffice-writer libreoffice-dev
  # PDF engine (static; these are what its static library needs but does not pull in)
  libmupdf-dev libgumbo-dev libjbig2dec0-dev libmujs-dev libharfbuzz-dev libfreetype-dev zlib1g-dev
  # image codecs
  libjpeg-dev libpng-dev libtiff-dev libgif-dev libimagequant-dev libopenjp2-7-dev libuemf-dev
  # text libraries, secrets
  libpcre2-dev libsodium-dev
  # the sandbox every office process runs in
  bubblewrap
  # regional date tests build a German locale from these sources
  locales
  # automation service and headless windows
  dbus dbus-x11 xvfb xauth xdg-utils
  # fonts the demo documents and tests render with
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu
  # peers for benchmarks and independent readers for tests
  poppler-utils mupdf-tools imagemagick hyperfine
  # manuals shipped as PDF that the text-extraction tests read against pdftotext (zlib1g-dev's,
  # above, among them)
  nettle-dev fontconfig libtasn1-doc shared-mime-info bzip2-doc
  # GnuCOBOL's manual: pages of single-spaced tables
  gnucobol3
  # fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: nothing missing"
fi
