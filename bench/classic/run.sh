#!/bin/sh
# The compatibility measure over the classic BASIC programs: compiles every program
# of CLASSIC_DIR unmodified with tlc, runs each with its scripted input from
# bench/classic/inputs/, runs pcbasic (the GW-BASIC reference) on the same program
# and input, compares the outputs and prints the table. The run results and the
# normalisation of the outputs are described at the top of measure.py.
# Usage: bench/classic/run.sh [-v] [-m] [-b] [-k DIR] [-t SECONDS] [-j N] [CLASSIC_DIR] [NAME...]
#   CLASSIC_DIR  default ../shared/classic from the project folder
#   NAME         a program folder (01_Acey_Ducey), its number (01), or FOLDER/STEM
#   -v  the first compile error and the first differing line (ours and pcbasic's)
#   -m  Markdown tables     -b  the constructs that block compiling, counted
#   -k  keep the outputs    -t  time limit of each run (20 s)   -j  parallel runs (4)
# Environment: TLC (default build/tools/compiler/tlc), PCBASIC (default pcbasic).
# Never run by the tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# The reference, a Debian package, installed here when missing (measurement only, so it
# is not in tools/install-deps.sh).
if [ -z "${PCBASIC:-}" ] && ! dpkg-query -W -f='${Status}' python3-pcbasic 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends python3-pcbasic; } >/dev/null ||
      echo "could not install python3-pcbasic" >&2
  else
    echo "python3-pcbasic is missing (run as root to install it)" >&2
  fi
fi
exec python3 "$here/measure.py" "$@"
