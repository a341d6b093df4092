#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UBSan, libFuzzer) and runs
# each for the given number of seconds, all at once: tools/fuzz.sh [seconds].
# The working corpora grow in the build directory (seeded from tests/fuzz/corpus);
# anything found is written to <build>/findings/<target>/ and the script fails.
# Environment: FUZZ_BUILD (build directory, default build-fuzz), FUZZ_TARGETS
# (default: interp mp3 picture tlc; a name with no such target is skipped).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
targets=${FUZZ_TARGETS:-interp mp3 picture tlc}

CC=clang CXX=clang++ cmake -S . -B "$build" -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
built=""
for t in $targets; do
  if cmake --build "$build" -j "$(nproc)" --target "${t}_fuzzer" >"$build/fuzz-build-$t.log" 2>&1; then
    built="$built $t"
  elif grep -q "No rule to make target" "$build/fuzz-build-$t.log"; then
    echo "fuzz: no target ${t}_fuzzer, skipped"
  else
    cat "$build/fuzz-build-$t.log"
    exit 1
  fi
done

pids=""
for t in $built; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  [ -d "tests/fuzz/corpus/$t" ] && cp -n tests/fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  dict=""
  [ -f "tests/fuzz/$t.dict" ] && dict="-dict=tests/fuzz/$t.dict"
  # Each run is bounded by the target itself; -timeout catches a hang, and the
  # memory limit a run that takes the machine's memory.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/${t}_fuzzer" $dict -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$build/fuzz-$t.log" 2>&1 &
  pids="$pids $!:$t"
done

status=0
for entry in $pids; do
  pid=${entry%%:*}
  t=${entry#*:}
  if wait "$pid"; then
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz-$t.log")
    echo "fuzz: $t: no finding in ${seconds}s, ${rate:-?} runs/s"
  else
    status=1
    echo "fuzz: $t: FINDING, see $build/fuzz-$t.log and $build/findings/$t/"
    grep -E "^==[0-9]+==ERROR|runtime error|^SUMMARY|Test unit written" "$build/fuzz-$t.log" | head -n 10
  fi
done
exit $status
