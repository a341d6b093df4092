#!/bin/sh
# Installs what is missing, builds the project twice (plain, and with AddressSanitizer
# and UBSan) and runs every test in both builds under a private X display.
set -eu
cd "$(dirname "$0")/.."
# The tests never read the caller's input; a closed or absent one becomes empty.
exec </dev/null
sh tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
cmake --build build-asan -j "$jobs"

# One X server for the whole suite, on a display number nobody uses.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT INT TERM
i=0
while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=":$display"

status=0
(cd build && ctest --output-on-failure -j "$jobs") || status=1
# Allegro and the X libraries keep allocations until exit; leaks are not ours to report.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs") || status=1

# A short fuzzing run of every target, so each change is fuzzed a little.
sh tools/fuzz.sh "${FUZZ_SECONDS:-60}" || status=1
exit $status
