#!/usr/bin/env bash
# The instruction counts of the figures the data file benchmark times, beside its times: the
# measured part of each benchmark alone under callgrind (the counts hold on a busy machine, the
# times do not). Printed a line a figure: the count of every thread, and of the window's thread
# (the benchmark's own) where the work also runs on another one (Ctrl+S).
#   bench/count_figures.sh [COUNT]   COUNT defaults to 150000; BUILD_DIR=build
# Figures: the first paint (BM_OpenDataFileFirstPaint), everything loaded (BM_OpenDataFile), a
# year switch, a past-year edit, the whole save on the window's thread (BM_SaveDataFile) and
# Ctrl+S (BM_CtrlSWindowPart: the window's part and the worker's until the end is applied).
# FIGURES chooses others among them (benchmark names, separated by spaces).
set -euo pipefail

COUNT=${1:-150000}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
BENCH="$BUILD_DIR/bench/data_file_bench"
FIGURES=${FIGURES:-BM_OpenDataFileFirstPaint BM_OpenDataFile BM_YearSwitch BM_PastYearEdit BM_SaveDataFile BM_CtrlSWindowPart}

command -v valgrind >/dev/null || { echo "count_figures: valgrind is missing (apt-get install valgrind): no counts" >&2; exit 0; }
[ -x "$BENCH" ] || { echo "count_figures: build data_file_bench first" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The sum of the "totals:" lines of the given callgrind files.
totals() { cat "$@" | awk '/^totals:/ { t += $2 } END { printf "%.0f", t }'; }
millions() { awk -v n="$1" 'BEGIN { printf "%.1f M", n / 1e6 }'; }

for figure in $FIGURES; do
  # Each thread's counts in a file of its own: PID-01 is the thread that runs the benchmark.
  if ! valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes \
    --callgrind-out-file="$WORK/$figure.%p" "$BENCH" --benchmark_filter="^$figure/$COUNT/" >"$WORK/$figure.log" 2>&1; then
    echo "count_figures: $figure failed" >&2
    cat "$WORK/$figure.log" >&2
    exit 1
  fi
  if grep -q 'ERROR OCCURRED' "$WORK/$figure.log"; then
    echo "count_figures: $figure: $(grep -m1 'ERROR OCCURRED' "$WORK/$figure.log")" >&2
    exit 1
  fi
  files=("$WORK/$figure".*-*)
  all=$(totals "${files[@]}")
  window=$(totals "$WORK/$figure".*-01)
  if [ "$all" != "$window" ]; then
    printf '%-28s %d operations: %s instructions (the window'"'"'s thread %s)\n' "$figure" "$COUNT" \
      "$(millions "$all")" "$(millions "$window")"
  else
    printf '%-28s %d operations: %s instructions\n' "$figure" "$COUNT" "$(millions "$all")"
  fi
done
