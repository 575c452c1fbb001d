#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent and non-interactive; runs apt-get update at most once per call,
# and only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git lld
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries we link or compile against
  libpoco-dev librapidxml-dev zlib1g-dev libssl-dev
  libboost-dev libboost-serialization-dev libboost-filesystem-dev libboost-system-dev
  nlohmann-json3-dev libmsgpack-dev libutfcpp-dev libmsgsl-dev
  libfftw3-dev libresample1-dev libabsl-dev libhunspell-dev
  # the dictionary of the preset comment spelling check
  hunspell-en-us
  # GUI toolkit and what its Linux back end needs
  juce-modules-source juce-tools
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libgl-dev libasound2-dev
  # the command-line host's wait for an editor's drawing (DAMAGE, and the
  # XFixes regions it reports in)
  libxdamage-dev libxfixes-dev
  # image codecs of the graphics module (Debian builds them against these)
  libpng-dev libjpeg-dev
  # libraries loaded at run time by name
  libsndfile1 libsqlite3-0
  # real tools the tests check our output against
  openssl sox zip unzip libxml2-utils sqlite3 xvfb xauth fontconfig hunspell x11-utils
  # fuzzing of the SFZ parser (clang with its libFuzzer runtime), and the
  # address-sanitizer tree (clang with its sanitizer runtimes; LLVM's
  # symbolizer writes the reports' files and lines)
  clang libclang-rt-14-dev llvm-14
  # the style and static checks (tools/format.sh, tools/tidy.sh)
  clang-format-14 clang-tidy-14
  # filter-design generators under tools/ (tools/gen_*.py)
  python3-numpy python3-scipy
  # the editor's fonts, installed into the bundle's resources by the build;
  # the icon font is written from two of them (tools/gen_icon_font.py); the
  # widget editor's tile titles are in DejaVu Sans Condensed (fonts-dejavu-extra)
  fonts-font-awesome fonts-inter fonts-dejavu-core fonts-dejavu-extra python3-fonttools
  # the image keyboards' key pictures for their tests (tools/gen_keyboard_images.py)
  python3-pil
  # the NKS metadata test decodes the plug-in's MessagePack with a second reader
  python3-msgpack
  # a real VST2 host's plug-in scanner (qtractor_plugin_scan), which the host
  # exit test runs on the bundle's VST2 entry
  qtractor
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
