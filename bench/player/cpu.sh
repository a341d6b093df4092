#!/bin/sh
# CPU seconds per wall second of the tlmp3 player playing a 30-second MP3, side by
# side with mpg123 playing the same file to the same ALSA sink. The sink is a file PCM
# writing into a FIFO that is drained at 176,400 bytes/s (44.1 kHz, 16-bit stereo), so
# both players run at the pace of real playback.
#   bench/player/cpu.sh [build-dir]   (default: build; needs tlmp3 built there)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
player=$build/player/tlmp3
[ -x "$player" ] || { echo "no $player: build the tlmp3 target first" >&2; exit 1; }
seconds=30

tmp=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# Allegro's sound needs an X display; use the caller's or start a private one.
if [ -z "${DISPLAY:-}" ]; then
    display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    pids="$pids $!"
    i=0
    while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    export DISPLAY=":$display"
fi

cc -O2 -o "$tmp/drain" "$here/drain.c"
sox -R -n -r 44100 -b 16 -c 2 "$tmp/tone.wav" synth $seconds sine 440 sine 660 tremolo 3 40 gain -6
lame --quiet -b 128 -m j "$tmp/tone.wav" "$tmp/tone.mp3"

mkfifo "$tmp/sink"
cat > "$tmp/asound.conf" <<CONF
pcm.!default { type plug slave { pcm "cap" format S16_LE } }
pcm.cap { type file slave.pcm { type null } file "$tmp/sink" format "raw" }
ctl.!default { type hw card 0 }
CONF
export ALSA_CONFIG_PATH="$tmp/asound.conf"

# with_drainer COMMAND...: runs COMMAND with a fresh drainer on the sink.
with_drainer() {
    "$tmp/drain" "$tmp/sink" 176400 &
    drainer=$!
    pids="$pids $drainer"
    "$@"
    kill "$drainer" 2>/dev/null || true
    wait "$drainer" 2>/dev/null || true
}

# report NAME: prints the wall seconds, CPU seconds and their ratio in $tmp/time, and
# keeps the ratio in $tmp/ratio.NAME.
report() {
    awk -v name="$1" '{ cpu = $2 + $3; printf "%-8s wall %6.2f s  cpu %6.3f s  cpu/wall %.4f\n", name, $1, cpu, cpu / $1 }' "$tmp/time"
    awk '{ print ($2 + $3) / $1 }' "$tmp/time" > "$tmp/ratio.$1"
}

# measure NAME COMMAND...: runs COMMAND with a fresh drainer on the sink and reports it.
measure() {
    name=$1
    shift
    with_drainer /usr/bin/time -f "%e %U %S" -o "$tmp/time" "$@"
    report "$name"
}

measure mpg123 mpg123 -q -o alsa "$tmp/tone.mp3"

# The player runs in a terminal (a tmux server of our own), as a user starts it: the path
# is typed at its prompt, it plays for the file's length, then gets Q.
tmux_run() { tmux -S "$tmp/tmux" "$@"; }
play_in_terminal() {
    tmux_run -f /dev/null new-session -d -x 100 -y 30 \
        "echo \$\$ > $tmp/time.pid; exec env DISPLAY=$DISPLAY ALSA_CONFIG_PATH=$ALSA_CONFIG_PATH /usr/bin/time -f '%e %U %S' -o $tmp/time.player $player"
    sleep 1
    tmux_run send-keys -l "$tmp/tone.mp3"
    tmux_run send-keys Enter
    sleep $seconds
    # CPU time of the player's threads so far: the statement loop's, and the others
    # (Allegro's mixer and its background threads).
    pid=$(pgrep -P "$(cat "$tmp/time.pid")" | head -1)
    if [ -n "$pid" ]; then
        for task in /proc/"$pid"/task/*; do
            awk -v main="$([ "${task##*/}" = "$pid" ] && echo 1 || echo 0)" '{ print main, $14 + $15 }' "$task/stat"
        done | awk -v hz="$(getconf CLK_TCK)" -v s=$seconds '
            $1 == 1 { m += $2 } $1 == 0 { o += $2 }
            END { printf "tlmp3 threads: statement loop %.3f s, others %.3f s (over about %d s)\n", m / hz, o / hz, s }' > "$tmp/threads"
    fi
    tmux_run send-keys q
    i=0
    while [ ! -s "$tmp/time.player" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    tmux_run kill-server 2>/dev/null || true
    cp "$tmp/time.player" "$tmp/time"
}
with_drainer play_in_terminal
report tlmp3
[ -s "$tmp/threads" ] && cat "$tmp/threads"
awk -v a="$(cat "$tmp/ratio.tlmp3")" -v b="$(cat "$tmp/ratio.mpg123")" \
    'BEGIN { printf "tlmp3 / mpg123: %.2f (goal: at most 2)\n", a / b }'
