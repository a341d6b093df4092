#!/bin/sh
# Installs what is missing, builds, and starts the MP3 player in this terminal.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
echo "Building the player (the first build takes a minute or two)..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The programs target: everything `cmake --install build` installs.
cmake --build build -j "$(nproc)" --target programs >/dev/null
echo "Starting build/player/tlmp3: type player/demo.mp3 at the prompt to hear the demo."
exec build/player/tlmp3
