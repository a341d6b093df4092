#!/bin/bash
# Interpreter benchmarks, side by side with the peers, in one run:
#   1. three loops (numeric FOR, string append + LEFT$ + MID$, GOSUB/RETURN) on this
#      runtime (hand-encoded, and compiled from source by tlc), bwbasic, yabasic,
#      brandy and python3: iterations per second, net of each interpreter's own
#      start-up, and each one's ratio to the fastest peer; Lua 5.4 (globals and
#      locals) runs beside them as a reference, with a ratio of its own;
#   2. jumps in programs larger than the program stream's buffer: ns per jump by size;
#   3. start-up of an END-only program against a trivial C++ program linked with the
#      same libraries;
#   4. instructions per iteration of this runtime's loops, counted by callgrind
#      (steady where wall-clock times are not, on a busy machine), and of a fourth
#      loop with LEN of a variable in a numeric assignment;
#   5. compile speed: tlc on generated programs of 5,000, 20,000 and 80,000 lines,
#      beside luac5.4 -p on Lua programs of the same shape and size, and peak RSS;
#   6. the program mix: five ordinary programs (sieve, string build and parse, bubble
#      sort, a 2-D walk over a 1-D array, a report of numbers and texts) compiled by
#      tlc, beside the same algorithms in python3 (in a function), lua5.4 (locals)
#      and brandy, output through a pipe, pinned to one core, net of start-up, with
#      ratios; and this runtime's instructions per program under callgrind;
#   7. printing: a program printing numbers and texts (zones, blanks) to a pipe,
#      compiled by this tlc and, with TLC_BEFORE, by another build's, run interleaved.
# Usage: bench/run.sh [SCALE]   (SCALE divides every iteration count; default 1)
# Environment: BUILD (its own Release tree, default build-bench-run), RUNS (best of,
# default 5), SECTIONS (any of "loops jumps startup instructions compile mix print",
# default all), TLRUN_BEFORE (another build's tlrun: its loops run in the same rounds
# as row "before", and its instructions are counted beside this one's), MIX_CPU (the
# core the mix runs on, default 2), TLC_BEFORE (another build's tlc: the mix's before programs and the printing
# program compiled by it runs in the same rounds).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-run}
RUNS=${RUNS:-5}
JOBS=${JOBS:-6}
SCALE=${1:-1}
SECTIONS=${SECTIONS:-loops jumps startup instructions compile mix print}
PEERS_SRC=$ROOT/bench/interp/peers
TLC_SRC=$ROOT/bench/interp/tlc
MIX_SRC=$ROOT/bench/interp/mix

# --- the peers and valgrind (for callgrind): Debian packages, installed here only when missing (benchmark-only,
# so they are not in tools/install-deps.sh).
missing=""
for p in bwbasic yabasic brandy lua5.4 hyperfine valgrind; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends $missing >/dev/null || echo "could not install:$missing (those peers are skipped)"
  else
    echo "missing packages:$missing (run as root to install them; those peers are skipped)"
  fi
fi
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3

# --- this runtime, built for speed.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target tlrun make_loops trivial trivial_bare >/dev/null
TLC=$BUILD/tools/compiler/tlc
cmake --build "$BUILD" -j"$JOBS" --target tlc >/dev/null 2>&1 || echo "tlc did not build (its rows are skipped)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/img"
"$BUILD/bench/interp/make_loops" "$BUILD/runtime/tlrun" "$WORK/img" "$SCALE" >"$WORK/jumps.txt"
TLRUN_BEFORE=${TLRUN_BEFORE:-}
if [ -n "$TLRUN_BEFORE" ]; then
  mkdir -p "$WORK/img-before"
  "$BUILD/bench/interp/make_loops" "$TLRUN_BEFORE" "$WORK/img-before" "$SCALE" >/dev/null
fi

now_ns() { date +%s%N; }

# best_ns CMD...: the shortest wall time of RUNS runs, in ns; output of the last run
# in $WORK/out.
best_ns() {
  local best=0 t0 t1 i
  for ((i = 0; i < RUNS; i++)); do
    t0=$(now_ns)
    "$@" >"$WORK/out" 2>/dev/null </dev/null || true
    t1=$(now_ns)
    if [ "$best" -eq 0 ] || [ $((t1 - t0)) -lt "$best" ]; then best=$((t1 - t0)); fi
  done
  echo "$best"
}

# A peer's program from its template, with the count and the result file filled in.
make_peer() {  # loop ext count -> path
  local path="$WORK/$1-$3.$2"
  sed -e "s/@N@/$3/g" -e "s|@OUT@|$WORK/bbc.out|g" "$PEERS_SRC/$1.$2" >"$path"
  echo "$path"
}

# The same loop in the source language, compiled by tlc into an image.
make_tlc() {  # loop count -> image path
  local src="$WORK/tlc-$1-$2.bas" img="$WORK/tlc-$1-$2"
  sed -e "s/@N@/$2/g" "$TLC_SRC/$1.bas" >"$src"
  "$TLC" "$src" -o "$img" --runtime "$BUILD/runtime/tlrun" >/dev/null
  echo "$img"
}

# The result a run printed: its last non-empty line (brandy writes it to a file).
result_of() {  # runner
  if [ "$1" = brandy ]; then cat "$WORK/bbc.out" 2>/dev/null; else grep -v '^[[:space:]]*$' "$WORK/out" | tail -n 1; fi
}

# Does the result match? Numbers compare to 6 significant digits (PRINT formats differ).
check() {  # got expected
  awk -v g="$1" -v e="$2" 'BEGIN {
    gsub(/[[:space:]]/, "", g)
    gsub(/[[:space:]]/, "", e)
    if (e ~ /^[0-9]+$/) { d = g - e; if (d < 0) d = -d; exit !(g != "" && d <= 1e-6 * e) }
    exit !(g == e) }'
}

# Runner commands: how each interpreter runs a program file.
run_cmd() {  # runner file
  case $1 in
    tlrun | tlc | before) echo "$2" ;;
    bwbasic) echo "bwbasic $2" ;;
    yabasic) echo "yabasic $2" ;;
    brandy) echo "env SDL_VIDEODRIVER=dummy brandy -quit $2" ;;
    python3 | python3-locals) echo "$PYTHON $2" ;;
    lua5.4 | lua5.4-locals) echo "lua5.4 $2" ;;
  esac
}
ext_of() {
  case $1 in bwbasic) echo bas ;; yabasic) echo yab ;; brandy) echo bbc ;; python3) echo py ;; python3-locals) echo fn.py ;; lua5.4) echo lua ;; lua5.4-locals) echo local.lua ;; esac
}
have() {
  case $1 in tlrun) return 0 ;; before) [ -n "$TLRUN_BEFORE" ] ;; tlc) [ -x "$TLC" ] ;; python3 | python3-locals) command -v "$PYTHON" >/dev/null ;; lua5.4 | lua5.4-locals) command -v lua5.4 >/dev/null ;; *) command -v "$1" >/dev/null ;; esac
}

RUNNERS="tlrun before tlc brandy yabasic python3 python3-locals lua5.4 lua5.4-locals bwbasic"
# References, shown beside the peers but not counted as the fastest peer.
REFERENCES="lua5.4 lua5.4-locals"
is_reference() { case " $REFERENCES " in *" $1 "*) return 0 ;; esac; return 1; }
declare -A COUNT=([numeric]=5000000 [string]=1000000 [gosub]=1000000 [len]=1000000)
declare -A RATE

# Start-up of each interpreter on an empty program, subtracted from its loop times.
declare -A START
for r in $RUNNERS; do
  have "$r" || continue
  case $r in
    tlrun) f="$WORK/img/end" ;;
    before) f="$WORK/img-before/end" ;;
    tlc) f=$(make_tlc empty 0) ;;
    *) f=$(make_peer empty "$(ext_of "$r")" 0) ;;
  esac
  # shellcheck disable=SC2046
  START[$r]=$(best_ns $(run_cmd "$r" "$f"))
done

section() { case " $SECTIONS " in *" $1 "*) return 0 ;; esac; return 1; }

if section loops; then
echo
echo "== loops (iterations per second, net of each interpreter's start-up; best of $RUNS, in rounds)"
printf "%-16s %14s %14s %14s\n" "" numeric string gosub

# Each round runs every interpreter on every loop once, so that a slow spell of a
# shared machine falls on all of them alike; each keeps its best time.
declare -A FILE EXPECT N BEST WRONG
CASES=""
for r in $RUNNERS; do
  have "$r" || continue
  for loop in numeric string gosub; do
    n=$((COUNT[$loop] / SCALE))
    # bwbasic is about a hundred times slower: a fiftieth of the work keeps it short.
    [ "$r" = bwbasic ] && n=$((n / 50))
    case $loop in
      numeric) expect=$((n * (n + 1))) ;;
      string) expect=xxxxxxxxx ;;
      gosub) expect=$n ;;
    esac
    case $r in
      tlrun) f="$WORK/img/$loop" ;;
      before) f="$WORK/img-before/$loop" ;;
      tlc) f=$(make_tlc "$loop" "$n") ;;
      *) f=$(make_peer "$loop" "$(ext_of "$r")" "$n") ;;
    esac
    FILE[$r,$loop]=$f EXPECT[$r,$loop]=$expect N[$r,$loop]=$n BEST[$r,$loop]=0
    CASES="$CASES $r,$loop"
  done
done
for ((round = 0; round < RUNS; round++)); do
  for c in $CASES; do
    r=${c%,*}
    rm -f "$WORK/bbc.out"
    t0=$(now_ns)
    # shellcheck disable=SC2046
    $(run_cmd "$r" "${FILE[$c]}") >"$WORK/out" 2>/dev/null </dev/null || true
    t1=$(now_ns)
    got=$(result_of "$r")
    check "$got" "${EXPECT[$c]}" || WRONG[$c]=$got
    if [ "${BEST[$c]}" -eq 0 ] || [ $((t1 - t0)) -lt "${BEST[$c]}" ]; then BEST[$c]=$((t1 - t0)); fi
  done
done

for r in $RUNNERS; do
  if ! have "$r"; then
    printf "%-16s %14s\n" "$r" "(not installed)"
    continue
  fi
  line=$(printf "%-16s" "$r")
  for loop in numeric string gosub; do
    c=$r,$loop
    if [ -z "${FILE[$c]:-}" ]; then
      line+=$(printf " %14s" "-")
      continue
    fi
    if [ -n "${WRONG[$c]:-}" ]; then
      line+=$(printf " %14s" "WRONG:${WRONG[$c]}")
      continue
    fi
    net=$((BEST[$c] - START[$r]))
    [ "$net" -lt 1000 ] && net=1000
    rate=$(awk -v n="${N[$c]}" -v t="$net" 'BEGIN { printf "%.0f", n / (t / 1e9) }')
    RATE[$r,$loop]=$rate
    line+=$(printf " %14s" "$(awk -v x="$rate" 'BEGIN { printf "%.2f M", x / 1e6 }')")
  done
  echo "$line"
done

echo
# ratios_to_fastest_peer RUNNER: each loop's rate of RUNNER over the fastest peer's.
ratios_to_fastest_peer() {
  local loop best who r v ours
  for loop in numeric string gosub; do
    best=0 who=""
    for r in $RUNNERS; do
      case $r in tlrun | tlc | before) continue ;; esac
      is_reference "$r" && continue
      v=${RATE[$r,$loop]:-0}
      if [ "$v" -gt "$best" ]; then best=$v who=$r; fi
    done
    ours=${RATE[$1,$loop]:-0}
    if [ "$best" -gt 0 ] && [ "$ours" -gt 0 ]; then
      printf "  %-8s %.2fx (fastest peer: %s)\n" "$loop" "$(awk -v a="$ours" -v b="$best" 'BEGIN { print a / b }')" "$who"
    fi
  done
}

echo "ratio of this runtime to the fastest peer:"
ratios_to_fastest_peer tlrun
if [ -n "$TLRUN_BEFORE" ]; then
  echo "ratio of the before build to the fastest peer:"
  ratios_to_fastest_peer before
fi
echo "ratio of this runtime to Lua 5.4 (globals, locals):"
for loop in numeric string gosub; do
  ours=${RATE[tlrun,$loop]:-0} g=${RATE[lua5.4,$loop]:-0} l=${RATE[lua5.4-locals,$loop]:-0}
  if [ "$ours" -gt 0 ] && [ "$g" -gt 0 ] && [ "$l" -gt 0 ]; then
    printf "  %-8s %.2fx, %.2fx\n" "$loop" "$(awk -v a="$ours" -v b="$g" 'BEGIN { print a / b }')" \
      "$(awk -v a="$ours" -v b="$l" 'BEGIN { print a / b }')"
  fi
done
echo "compiled by tlc against hand-encoded:"
for loop in numeric string gosub; do
  ours=${RATE[tlrun,$loop]:-0} compiled=${RATE[tlc,$loop]:-0}
  if [ "$ours" -gt 0 ] && [ "$compiled" -gt 0 ]; then
    printf "  %-8s %.2fx\n" "$loop" "$(awk -v a="$compiled" -v b="$ours" 'BEGIN { print a / b }')"
  fi
done

fi

if section jumps; then
echo
echo "== jumps: ns per jump by program size (the stream's buffer is 256 KiB)"
echo "   chain: a loop of GOTOs 64 bytes apart through the whole program"
echo "   far:   round trips between the two ends of the program (2 jumps + loop each)"
printf "%-10s %12s %12s\n" size chain far
for kib in 16 64 256 1024 4096 16384; do
  jumps=$(awk -v k="jump-${kib}k" '$1 == k { print $2 }' "$WORK/jumps.txt")
  trips=$(awk -v k="far-${kib}k" '$1 == k { print $2 }' "$WORK/jumps.txt")
  tc=$(( $(best_ns "$WORK/img/jump-${kib}k") - START[tlrun] ))
  tf=$(( $(best_ns "$WORK/img/far-${kib}k") - START[tlrun] ))
  printf "%-10s %12s %12s\n" "${kib} KiB" "$(awk -v t="$tc" -v n="$jumps" 'BEGIN { printf "%.1f", t / n }')" \
    "$(awk -v t="$tf" -v n="$trips" 'BEGIN { printf "%.1f", t / n }')"
done

fi

if section startup; then
echo
echo "== start-up: END-only program vs trivial C++ programs (bare, and linked with Allegro, libmpg123, libjpeg)"
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 20 --runs 300 --export-json "$WORK/start.json" \
    "$BUILD/bench/interp/trivial_bare" "$BUILD/bench/interp/trivial" "$WORK/img/end" >/dev/null 2>&1 || true
fi
if [ -s "$WORK/start.json" ]; then
  "$PYTHON" - "$WORK/start.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
b, t, e = (x["mean"] * 1e3 for x in r)
print(f"  trivial C++ program                  {b:.3f} ms  (± {r[0]['stddev'] * 1e3:.3f})")
print(f"  trivial, with the libraries          {t:.3f} ms  (± {r[1]['stddev'] * 1e3:.3f})")
print(f"  END-only program                     {e:.3f} ms  (± {r[2]['stddev'] * 1e3:.3f})")
print(f"  ratio to the trivial program         {e / b:.2f}x")
print(f"  ratio to the one with the libraries  {e / t:.2f}x")
EOF
else
  n=300
  t0=$(now_ns); for ((i = 0; i < n; i++)); do "$BUILD/bench/interp/trivial_bare"; done; t1=$(now_ns)
  for ((i = 0; i < n; i++)); do "$WORK/img/end"; done; t2=$(now_ns)
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) -v n=$n 'BEGIN {
    printf "  trivial C++ program  %.3f ms\n  END-only program     %.3f ms\n  ratio                %.2fx\n", a / n / 1e6, b / n / 1e6, b / a }'
fi
fi

if section instructions; then
echo
echo "== instructions per iteration (callgrind; a tenth of the iterations, less the END-only program)"
if command -v valgrind >/dev/null; then
  mkdir -p "$WORK/cg"
  "$BUILD/bench/interp/make_loops" "$BUILD/runtime/tlrun" "$WORK/cg" $((SCALE * 10)) >/dev/null
  count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
  base=$(count "$WORK/cg/end")
  for loop in numeric string gosub len; do
    n=$((COUNT[$loop] / SCALE / 10))
    printf "  %-8s %8.0f\n" "$loop" "$(awk -v t="$(count "$WORK/cg/$loop")" -v b="$base" -v n="$n" 'BEGIN { print (t - b) / n }')"
  done
  if [ -x "$TLC" ]; then
    cbase=$(count "$(make_tlc empty 0)")
    for loop in numeric string gosub; do
      n=$((COUNT[$loop] / SCALE / 10))
      printf "  %-8s %8.0f  (compiled by tlc)\n" "$loop" "$(awk -v t="$(count "$(make_tlc "$loop" "$n")")" -v b="$cbase" -v n="$n" 'BEGIN { print (t - b) / n }')"
    done
  fi
  # Statement shapes, compiled by tlc: each loop's instructions per iteration, less
  # the empty loop's (so the statement's own cost), this build and the before build.
  if [ -x "$TLC" ]; then
    n=$((100000 / SCALE))
    for who in tlc before; do
      [ "$who" = before ] && [ -z "$TLRUN_BEFORE" ] && continue
      runtime=$BUILD/runtime/tlrun
      [ "$who" = before ] && runtime=$TLRUN_BEFORE
      declare -A SHAPE=()
      for shape in empty scalar element scalar-if element-if str val; do
        sed -e "s/@N@/$n/g" "$TLC_SRC/shape-$shape.bas" >"$WORK/shape-$shape.bas"
        "$TLC" "$WORK/shape-$shape.bas" -o "$WORK/shape-$shape-$who" --runtime "$runtime" >/dev/null
        SHAPE[$shape]=$(count "$WORK/shape-$shape-$who")
      done
      line=$(printf "  %-8s" "$who")
      for shape in scalar element scalar-if element-if str val; do
        line+=$(printf " %s %.0f" "$shape" "$(awk -v t="${SHAPE[$shape]}" -v e="${SHAPE[empty]}" -v n="$n" 'BEGIN { print (t - e) / n }')")
      done
      echo "$line  (a statement's own, in a loop)"
    done
  fi
  if [ -n "$TLRUN_BEFORE" ]; then
    mkdir -p "$WORK/cg-before"
    "$BUILD/bench/interp/make_loops" "$TLRUN_BEFORE" "$WORK/cg-before" $((SCALE * 10)) >/dev/null
    bbase=$(count "$WORK/cg-before/end")
    for loop in numeric string gosub len; do
      n=$((COUNT[$loop] / SCALE / 10))
      printf "  %-8s %8.0f  (before)\n" "$loop" "$(awk -v t="$(count "$WORK/cg-before/$loop")" -v b="$bbase" -v n="$n" 'BEGIN { print (t - b) / n }')"
    done
  fi
  printf "  %-8s %8s instructions in all\n" "END only" "$base"
else
  echo "  (valgrind is not installed)"
fi
fi

if section compile; then
echo
echo "== compile speed: tlc on generated programs beside luac5.4 -p on a Lua program of the same shape"
echo "   (bench/compile/make_program.sh, make_lua_program.sh; best of $RUNS, the two interleaved, process start included)"
if [ -x "$TLC" ]; then
  have_luac=0
  command -v luac5.4 >/dev/null && have_luac=1
  printf "%-8s %9s %12s %10s %9s %12s %8s\n" lines "tlc ms" "tlc lines/s" "image KiB" "luac ms" "luac lines/s" "ratio"
  for lines in 5000 20000 80000; do
    sh "$ROOT/bench/compile/make_program.sh" "$lines" >"$WORK/gen-$lines.bas"
    sh "$ROOT/bench/compile/make_lua_program.sh" "$lines" >"$WORK/gen-$lines.lua"
    got=$(wc -l <"$WORK/gen-$lines.bas")
    lgot=$(wc -l <"$WORK/gen-$lines.lua")
    bt=0 bl=0
    for ((i = 0; i < RUNS; i++)); do
      t0=$(now_ns)
      "$TLC" "$WORK/gen-$lines.bas" -o "$WORK/gen-$lines" --runtime "$BUILD/runtime/tlrun" >/dev/null 2>&1 || true
      t1=$(now_ns)
      if [ "$bt" -eq 0 ] || [ $((t1 - t0)) -lt "$bt" ]; then bt=$((t1 - t0)); fi
      if [ "$have_luac" -eq 1 ]; then
        t0=$(now_ns)
        luac5.4 -p "$WORK/gen-$lines.lua" >/dev/null 2>&1 || true
        t1=$(now_ns)
        if [ "$bl" -eq 0 ] || [ $((t1 - t0)) -lt "$bl" ]; then bl=$((t1 - t0)); fi
      fi
    done
    if [ ! -x "$WORK/gen-$lines" ]; then
      printf "%-8s %9s\n" "$got" "FAILED"
      continue
    fi
    size=$(( ($(stat -c %s "$WORK/gen-$lines") - $(stat -c %s "$BUILD/runtime/tlrun")) / 1024 ))
    tr=$(awk -v t="$bt" -v n="$got" 'BEGIN { printf "%.0f", n / (t / 1e9) }')
    if [ "$have_luac" -eq 1 ]; then
      lr=$(awk -v t="$bl" -v n="$lgot" 'BEGIN { printf "%.0f", n / (t / 1e9) }')
      printf "%-8s %9.1f %12s %10s %9.1f %12s %7.2fx\n" "$got" "$(awk -v t="$bt" 'BEGIN { print t / 1e6 }')" "$tr" "$size" \
        "$(awk -v t="$bl" 'BEGIN { print t / 1e6 }')" "$lr" "$(awk -v a="$tr" -v b="$lr" 'BEGIN { print a / b }')"
    else
      printf "%-8s %9.1f %12s %10s %9s\n" "$got" "$(awk -v t="$bt" 'BEGIN { print t / 1e6 }')" "$tr" "$size" "(no luac5.4)"
    fi
  done
  # Peak resident memory on the largest program, from the kernel's accounting.
  if [ -x /usr/bin/time ]; then
    peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
    trss=$(peak "$TLC" "$WORK/gen-80000.bas" -o "$WORK/gen-80000" --runtime "$BUILD/runtime/tlrun")
    if [ "$have_luac" -eq 1 ]; then
      lrss=$(peak luac5.4 -p "$WORK/gen-80000.lua")
      printf "peak RSS at 80,000 lines: tlc %s KiB, luac %s KiB, ratio %.2fx\n" "$trss" "$lrss" "$(awk -v a="$trss" -v b="$lrss" 'BEGIN { print a / b }')"
    else
      printf "peak RSS at 80,000 lines: tlc %s KiB\n" "$trss"
    fi
  else
    echo "peak RSS: /usr/bin/time is not installed (Debian package time)"
  fi
else
  echo "  (tlc is not built)"
fi
fi

if section mix; then
echo
echo "== the program mix (ms, net of each interpreter's start-up; best of $RUNS, in rounds; core ${MIX_CPU:-2})"
MIX_CPU=${MIX_CPU:-2}
MIX="sieve strings bubble matrix report"
declare -A MIX_N=([sieve]=1000000 [strings]=300000 [bubble]=2500 [matrix]=120 [report]=50000)
MIX_RUNNERS="tlc before python3 lua5.4 brandy"
mix_have() {
  case $1 in tlc) [ -x "$TLC" ] ;; before) [ -n "$TLRUN_BEFORE" ] && [ -x "$TLC" ] ;; brandy) command -v brandy >/dev/null ;; *) have "$1" ;; esac
}
# A mix program for a runner, with the count filled in: a compiled image for this
# runtime (and the before build's runtime), a source file for the peers.
mix_file() {  # runner program count -> path
  local ext
  case $1 in tlc | before) ext=bas ;; python3) ext=py ;; lua5.4) ext=lua ;; brandy) ext=bbc ;; esac
  local src="$WORK/mix-$1-$2.$ext"
  if [ "$2" = empty ]; then
    case $ext in
      bas) echo "END" >"$src" ;;
      bbc) printf 'O%% = OPENOUT("/dev/stdout"): CLOSE#O%%\nQUIT\n' >"$src" ;;
      *) : >"$src" ;;
    esac
  else
    sed -e "s/@N@/$3/g" "$MIX_SRC/$2.$ext" >"$src"
  fi
  case $1 in
    tlc) "$TLC" "$src" -o "$WORK/mix-$1-$2" --runtime "$BUILD/runtime/tlrun" >/dev/null && echo "$WORK/mix-$1-$2" ;;
    before) "${TLC_BEFORE:-$TLC}" "$src" -o "$WORK/mix-$1-$2" --runtime "$TLRUN_BEFORE" >/dev/null && echo "$WORK/mix-$1-$2" ;;
    *) echo "$src" ;;
  esac
}
mix_cmd() {  # runner file
  case $1 in
    tlc | before) echo "$2" ;;
    python3) echo "$PYTHON $2" ;;
    lua5.4) echo "lua5.4 $2" ;;
    brandy) echo "env SDL_VIDEODRIVER=dummy brandy -quit $2" ;;
  esac
}
# One run: the program on its core, its standard output through a pipe, the last line
# kept in $WORK/out; prints the wall time in ns.
mix_run() {  # runner file
  local t0 t1
  t0=$(now_ns)
  # shellcheck disable=SC2046
  taskset -c "$MIX_CPU" $(mix_cmd "$1" "$2") 2>/dev/null </dev/null | tail -n 1 >"$WORK/out"
  t1=$(now_ns)
  echo $((t1 - t0))
}
declare -A MFILE MEXPECT MBEST MWRONG MSTART
MCASES=""
for r in $MIX_RUNNERS; do
  mix_have "$r" || continue
  MFILE[$r,empty]=$(mix_file "$r" empty 0) MBEST[$r,empty]=0
  MCASES="$MCASES $r,empty"
  for prog in $MIX; do
    MFILE[$r,$prog]=$(mix_file "$r" "$prog" "${MIX_N[$prog]}") MBEST[$r,$prog]=0
    MCASES="$MCASES $r,$prog"
  done
done
# The expected results: what python3 prints, else this runtime.
for prog in $MIX; do
  for r in python3 tlc; do
    if mix_have "$r"; then
      mix_run "$r" "${MFILE[$r,$prog]}" >/dev/null
      MEXPECT[$prog]=$(cat "$WORK/out")
      break
    fi
  done
done
for ((round = 0; round < RUNS; round++)); do
  for c in $MCASES; do
    prog=${c#*,}
    t=$(mix_run "${c%,*}" "${MFILE[$c]}")
    if [ "$prog" != empty ]; then
      got=$(cat "$WORK/out")
      check "$got" "${MEXPECT[$prog]}" || MWRONG[$c]=$got
    fi
    if [ "${MBEST[$c]}" -eq 0 ] || [ "$t" -lt "${MBEST[$c]}" ]; then MBEST[$c]=$t; fi
  done
done
declare -A MNET
printf "%-10s" ""
for r in $MIX_RUNNERS; do mix_have "$r" && printf " %10s" "$r"; done
echo
for prog in $MIX; do
  printf "%-10s" "$prog"
  for r in $MIX_RUNNERS; do
    mix_have "$r" || continue
    c=$r,$prog
    if [ -n "${MWRONG[$c]:-}" ]; then
      printf " %10s" "WRONG"
      continue
    fi
    net=$((MBEST[$c] - MBEST[$r,empty]))
    [ "$net" -lt 1000 ] && net=1000
    MNET[$c]=$net
    printf " %10.1f" "$(awk -v t="$net" 'BEGIN { print t / 1e6 }')"
  done
  echo
done
printf "%-10s" "start-up"
for r in $MIX_RUNNERS; do mix_have "$r" && printf " %10.1f" "$(awk -v t="${MBEST[$r,empty]}" 'BEGIN { print t / 1e6 }')"; done
echo
for c in "${!MWRONG[@]}"; do echo "  wrong result: $c printed '${MWRONG[$c]}', expected '${MEXPECT[${c#*,}]}'"; done
echo
echo "speed of this runtime against each (its time over ours; above 1 means ours is faster):"
printf "%-10s" ""
for r in before python3 lua5.4 brandy; do mix_have "$r" && printf " %10s" "$r"; done
echo
for prog in $MIX; do
  printf "%-10s" "$prog"
  ours=${MNET[tlc,$prog]:-0}
  for r in before python3 lua5.4 brandy; do
    mix_have "$r" || continue
    theirs=${MNET[$r,$prog]:-0}
    if [ "$ours" -gt 0 ] && [ "$theirs" -gt 0 ]; then
      printf " %9.2fx" "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { print a / b }')"
    else
      printf " %10s" "-"
    fi
  done
  echo
done
if command -v valgrind >/dev/null && [ -x "$TLC" ]; then
  echo
  echo "instructions per program (callgrind, less the END-only program), millions:"
  mcount() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
  for r in tlc before; do
    mix_have "$r" || continue
    base=$(mcount "${MFILE[$r,empty]}")
    line=$(printf "  %-8s" "$r")
    for prog in $MIX; do
      line+=$(printf " %s %.1f" "$prog" "$(awk -v t="$(mcount "${MFILE[$r,$prog]}")" -v b="$base" 'BEGIN { print (t - b) / 1e6 }')")
    done
    echo "$line"
  done
fi
fi

if section print; then
echo
echo "== printing: $((200000 / SCALE)) lines of numbers and texts to a pipe (bench/interp/tlc/print.bas; best of $RUNS, interleaved)"
if [ -x "$TLC" ]; then
  n=$((100000 / SCALE))
  sed -e "s/@N@/$n/g" "$TLC_SRC/print.bas" >"$WORK/print.bas"
  "$TLC" "$WORK/print.bas" -o "$WORK/print-now" --runtime "$BUILD/runtime/tlrun" >/dev/null
  TLC_BEFORE=${TLC_BEFORE:-}
  builds="now"
  if [ -n "$TLC_BEFORE" ] && "$TLC_BEFORE" "$WORK/print.bas" -o "$WORK/print-before" --runtime "$BUILD/runtime/tlrun" >/dev/null 2>&1; then
    builds="before now"
  fi
  declare -A PBEST=([now]=0 [before]=0)
  for ((round = 0; round < RUNS; round++)); do
    for b in $builds; do
      t0=$(now_ns)
      "$WORK/print-$b" </dev/null | cat >/dev/null
      t1=$(now_ns)
      if [ "${PBEST[$b]}" -eq 0 ] || [ $((t1 - t0)) -lt "${PBEST[$b]}" ]; then PBEST[$b]=$((t1 - t0)); fi
    done
  done
  for b in $builds; do
    printf "  %-8s %9.1f ms\n" "$b" "$(awk -v t="${PBEST[$b]}" 'BEGIN { print t / 1e6 }')"
  done
  if [ "$builds" = "before now" ]; then
    printf "  ratio now / before: %.2f\n" "$(awk -v a="${PBEST[now]}" -v b="${PBEST[before]}" 'BEGIN { print a / b }')"
  fi
else
  echo "  (tlc is not built)"
fi
fi
