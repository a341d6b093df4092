#!/bin/sh
# Rebuilds the JPEG fixtures of the graphics tests in tests/graphics/fixtures with a
# small libjpeg program (tests/graphics/make_jpeg_fixtures.cpp).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
${CXX:-c++} -std=c++20 -O1 -o "$work/make_jpeg_fixtures" "$root/tests/graphics/make_jpeg_fixtures.cpp" -ljpeg
mkdir -p "$root/tests/graphics/fixtures"
"$work/make_jpeg_fixtures" "$root/tests/graphics/fixtures"
ls -l "$root/tests/graphics/fixtures"
