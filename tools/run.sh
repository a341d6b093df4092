#!/bin/sh
# Installs what is missing, builds, and starts the MP3 player in this terminal.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tlmp3 >/dev/null
exec build/player/tlmp3
