#!/bin/sh
# Makes player/demo.mp3: a few seconds of a synthesised plucked arpeggio, our own
# material, 44.1 kHz joint stereo at 96 kbit/s. The result is committed; run this again
# only to change it.
#   tools/make-demo-mp3.sh [output]   (default: player/demo.mp3)
set -eu
out=${1:-$(dirname "$0")/../player/demo.mp3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Eight notes of 0.5 s, the right channel a fifth above the left, fading out.
i=0
for pair in C4:G4 E4:B4 G4:D5 C5:G5 A3:E4 C4:G4 E4:B4 A4:E5; do
    sox -R -n -r 44100 -b 16 -c 2 "$tmp/n$i.wav" synth 0.5 pluck "${pair%:*}" pluck "${pair#*:}" gain -8
    i=$((i + 1))
done
sox -R "$tmp"/n0.wav "$tmp"/n1.wav "$tmp"/n2.wav "$tmp"/n3.wav \
    "$tmp"/n4.wav "$tmp"/n5.wav "$tmp"/n6.wav "$tmp"/n7.wav "$tmp/demo.wav" fade t 0 4 0.8
lame --quiet -b 96 -m j --resample 44.1 --tt "Demo arpeggio" --ta "tolrun" "$tmp/demo.wav" "$out"
