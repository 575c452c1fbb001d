#!/usr/bin/env bash
# Installs the pictures of the factory packs into the pack pictures folder of the
# program data, where an export looks for the picture of a bank:
# $XDG_DATA_HOME/Quilvane/Shared/images/qz8_images/packs (default ~/.local/share).
#   tools/install_pack_images.sh PICTURE...
set -euo pipefail
folder="${XDG_DATA_HOME:-$HOME/.local/share}/Quilvane/Shared/images/qz8_images/packs"
mkdir -p "$folder"
cp "$@" "$folder/"
