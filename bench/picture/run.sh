#!/bin/sh
# PICTURE at depth 24 (a 640 x 480 memory screen, the picture at 0, 0, scale 1) against
# djpeg -dct fast -nosmooth on the same JPEG files: 640 x 480 and 4000 x 3000, made on the
# fly. One process per decode; interleaved rounds; medians less each tool's start-up.
#   bench/picture/run.sh [ROUNDS [RUNS]]   (defaults 15 and 5)
# PICTURE_BEFORE=path/to/another/picture_bench adds that build's draw to the same rounds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-bench-picture
rounds=${1:-15}
runs=${2:-5}

if ! command -v djpeg >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y libjpeg-turbo-progs >/dev/null
    else
        echo "djpeg is missing: install libjpeg-turbo-progs" >&2
        exit 1
    fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 6 --target picture_bench >/dev/null
bench=$build/bench/picture/picture_bench

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
"$bench" make "$tmp/tiny16.jpg" 16 16
"$bench" make "$tmp/photo640x480.jpg" 640 480
"$bench" make "$tmp/photo4000x3000.jpg" 4000 3000
ls -l "$tmp"/*.jpg | awk '{ print $5, $NF }'
"$bench" compare "$rounds" "$runs" "$(command -v djpeg)" "$tmp/tiny16.jpg" "$tmp/photo640x480.jpg" "$tmp/photo4000x3000.jpg"
for f in photo640x480 photo4000x3000; do "$bench" inprocess "$rounds" 10 "$tmp/$f.jpg"; done
