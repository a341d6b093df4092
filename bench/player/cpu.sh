#!/bin/sh
# CPU seconds per wall second, wake-ups per second and peak memory of the tlmp3 player
# playing a 30-second MP3, side by side with mpg123 playing the same file to the same
# ALSA sink. The sink is a file PCM writing into a FIFO that is drained at 176,400
# bytes/s (44.1 kHz, 16-bit stereo), so every player runs at the pace of real playback.
# The player runs twice: with an X display (the caller's, or an Xvfb of our own) and
# without one, and so does the floor program (floor.c: Allegro started and sound
# installed as the runtime does, two streams of the player's size fed by libmpg123),
# the least any player over the library's audio streams costs. Once per program, after
# the rounds, the mappings' resident memory is broken down from /proc/PID/smaps
# (smaps.awk), read halfway through the file.
#   bench/player/cpu.sh [build-dir]   (default: build; needs tlmp3 built there, and
#                                      bench/player/player_floor with BUILD_BENCHMARKS=ON,
#                                      else floor.c is compiled here)
#   BASELINE=/path/to/other/tlmp3 bench/player/cpu.sh   adds that player's rows
#   ROUNDS=3 bench/player/cpu.sh                        repeats everything, interleaved
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
player=$build/player/tlmp3
[ -x "$player" ] || { echo "no $player: build the tlmp3 target first" >&2; exit 1; }
baseline=${BASELINE:-}
rounds=${ROUNDS:-1}
seconds=30

tmp=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
    display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    pids="$pids $!"
    i=0
    while [ ! -e "/tmp/.X11-unix/X$display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    xdisplay=":$display"
else
    xdisplay=$DISPLAY
fi

cc -O2 -o "$tmp/drain" "$here/drain.c"
floor=$build/bench/player/player_floor
if [ ! -x "$floor" ]; then
    floor=$tmp/floor
    # shellcheck disable=SC2046
    cc -O2 -o "$floor" "$here/floor.c" $(pkg-config --cflags --libs allegro libmpg123) -ldl
fi
sox -R -n -r 44100 -b 16 -c 2 "$tmp/tone.wav" synth $seconds sine 440 sine 660 tremolo 3 40 gain -6
lame --quiet -b 128 -m j "$tmp/tone.wav" "$tmp/tone.mp3"

mkfifo "$tmp/sink"
cat > "$tmp/asound.conf" <<CONF
pcm.!default { type plug slave { pcm "cap" format S16_LE } }
pcm.cap { type file slave.pcm { type null } file "$tmp/sink" format "raw" }
ctl.!default { type hw card 0 }
CONF
export ALSA_CONFIG_PATH="$tmp/asound.conf"

# GNU time's fields: wall, user, system, peak RSS (KiB), voluntary and involuntary
# context switches (all threads). Its CPU times have a resolution of 10 ms, about 5 %
# of a run here; perf, where it is installed, gives the CPU time to the microsecond.
time_format='%e %U %S %M %w %c'
if command -v perf >/dev/null 2>&1 && perf stat -x, -e task-clock -o /dev/null true 2>/dev/null; then
    timer="perf stat -x, -e task-clock -o $tmp/cpu /usr/bin/time"
else
    timer=/usr/bin/time
fi

# with_drainer COMMAND...: runs COMMAND with a fresh drainer on the sink.
with_drainer() {
    "$tmp/drain" "$tmp/sink" 176400 &
    drainer=$!
    pids="$pids $drainer"
    "$@"
    kill "$drainer" 2>/dev/null || true
    wait "$drainer" 2>/dev/null || true
}

# report NAME: prints the figures in $tmp/time (the CPU time from $tmp/cpu, perf's, when
# there is one) and appends its ratio to $tmp/ratio.NAME.
report() {
    if [ -s "$tmp/cpu" ]; then
        ms=$(awk -F, '$3 == "task-clock" { print $1 }' "$tmp/cpu")
        awk -v s="$ms" '{ $2 = s / 1000; $3 = 0; print }' "$tmp/time" > "$tmp/time.cpu"
        mv "$tmp/time.cpu" "$tmp/time"
        rm -f "$tmp/cpu"
    fi
    awk -v name="$1" '{ cpu = $2 + $3
        printf "%-16s wall %6.2f s  cpu %6.3f s  cpu/wall %.4f  peak RSS %5.1f MB  switches/s %5.1f\n",
            name, $1, cpu, cpu / $1, $4 / 1024, ($5 + $6) / $1 }' "$tmp/time"
    awk '{ print ($2 + $3) / $1 }' "$tmp/time" >> "$tmp/ratio.$1"
    awk '{ print $4 }' "$tmp/time" >> "$tmp/rss.$1"
}

# The player runs in a terminal (a tmux server of our own), as a user starts it: the path
# is typed at its prompt, it plays for the file's length, then gets Q. Before Q the
# split by thread is read from /proc: CPU seconds and context switches of the statement
# loop, and of the others (Allegro's mixer and its background threads).
tmux_run() { tmux -S "$tmp/tmux" "$@"; }
play_in_terminal() {
    binary=$1
    envs=$2
    rm -f "$tmp/time.player" "$tmp/time.pid"
    tmux_run -f /dev/null new-session -d -x 100 -y 30 \
        "echo \$\$ > $tmp/time.pid; exec env -u DISPLAY $envs ALSA_CONFIG_PATH=$ALSA_CONFIG_PATH $timer -f '$time_format' -o $tmp/time.player $binary"
    sleep 1
    tmux_run send-keys -l "$tmp/tone.mp3"
    tmux_run send-keys Enter
    sleep $seconds
    # The player is the first process named tlmp3 down the chain of children.
    pid=$(cat "$tmp/time.pid")
    while [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" != tlmp3 ]; do
        pid=$(pgrep -P "$pid" | head -1)
    done
    [ -n "$pid" ] && [ -n "$smaps_name" ] && cp "/proc/$pid/smaps" "$tmp/smaps.$smaps_name" 2>/dev/null
    : > "$tmp/threads"
    if [ -n "$pid" ]; then
        for task in /proc/"$pid"/task/*; do
            main=$([ "${task##*/}" = "$pid" ] && echo 1 || echo 0)
            switches=$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")
            # schedstat's first field: nanoseconds on a processor.
            awk -v main="$main" -v sw="$switches" '{ print main, $1, sw }' "$task/schedstat"
        done | awk -v s=$seconds '
            $1 == 1 { m += $2; ms += $3 } $1 == 0 { o += $2; os += $3; n++ }
            END { printf "    threads: statement loop %.3f s, %.1f switches/s; %d others %.3f s, %.1f switches/s\n",
                  m / 1e9, ms / (s + 1), n, o / 1e9, os / (s + 1) }' > "$tmp/threads"
    fi
    tmux_run send-keys q
    i=0
    while { [ ! -s "$tmp/time.player" ] || { [ "$timer" != /usr/bin/time ] && [ ! -s "$tmp/cpu" ]; }; } && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    tmux_run kill-server 2>/dev/null || true
    cp "$tmp/time.player" "$tmp/time"
}

# measure_player NAME BINARY ENV: one run of a tlmp3 binary and its report.
measure_player() {
    smaps_name=$([ "$round" -eq 1 ] && echo "$1" || true)
    with_drainer play_in_terminal "$2" "$3"
    report "$1"
    cat "$tmp/threads"
}

# timed_run NAME COMMAND...: COMMAND's figures; in the first round its smaps are kept
# from halfway through the file.
timed_run() {
    name=$1
    shift
    $timer -f "$time_format" -o "$tmp/time" "$@" &
    timer_pid=$!
    if [ "$round" -eq 1 ]; then
        sleep $((seconds / 2))
        pid=$timer_pid
        while [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" != "$comm" ]; do
            pid=$(pgrep -P "$pid" | head -1)
        done
        [ -n "$pid" ] && cp "/proc/$pid/smaps" "$tmp/smaps.$name" 2>/dev/null
    fi
    wait "$timer_pid"
    report "$name"
}

round=0
while [ $round -lt "$rounds" ]; do
    round=$((round + 1))
    [ "$rounds" -gt 1 ] && echo "round $round"
    comm=mpg123
    with_drainer timed_run mpg123 mpg123 -q -o alsa "$tmp/tone.mp3"
    comm=$(basename "$floor" | cut -c1-15)
    with_drainer timed_run floor-x11 env DISPLAY="$xdisplay" "$floor" "$tmp/tone.mp3"
    with_drainer timed_run floor-none env -u DISPLAY "$floor" "$tmp/tone.mp3"
    measure_player tlmp3-x11 "$player" "DISPLAY=$xdisplay"
    measure_player tlmp3-none "$player" ""
    if [ -n "$baseline" ]; then
        measure_player baseline-x11 "$baseline" "DISPLAY=$xdisplay"
        measure_player baseline-none "$baseline" ""
    fi
done

# Where the resident memory was, per mapped object (KiB), in the first round.
for name in mpg123 floor-x11 floor-none tlmp3-x11 tlmp3-none ${baseline:+baseline-x11 baseline-none}; do
    [ -s "$tmp/smaps.$name" ] || continue
    echo "== $name"
    awk -f "$here/smaps.awk" "$tmp/smaps.$name"
done

# Ratios of the medians over the rounds.
median() { sort -n "$tmp/$2.$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for name in floor-x11 floor-none tlmp3-x11 tlmp3-none ${baseline:+baseline-x11 baseline-none}; do
    awk -v n="$name" -v a="$(median "$name" ratio)" -v b="$(median mpg123 ratio)" \
        -v m="$(median "$name" rss)" -v r="$(median mpg123 rss)" \
        'BEGIN { printf "%s / mpg123 (medians of rounds): cpu/wall %.2f, peak RSS %.2f (%.1f MB against %.1f MB)\n",
                 n, a / b, m / r, m / 1024, r / 1024 }'
done
