#!/usr/bin/env bash
# The open time of the real program: the built executable opens a data file of COUNT
# operations over ten years, or eleven for 150,000 so that no month holds more than a user may
# enter (made with the system's own API and kept in BUILD_DIR/bench/open-data/COUNT until
# make_data_file is rebuilt), under a virtual X display with a sandboxed HOME, and ends
# right after the main table's first whole paint without saving anything. Printed per run:
# the time from the process start to that paint (reported by the program itself), the time
# the script saw from its launch, and the peak resident size (from the program and from
# /usr/bin/time); then the median of the runs.
# The file is opened once unmeasured first, when it is new (see below).
#   bench/program_open.sh [COUNT]      COUNT defaults to 150000; RUNS=3, BUILD_DIR=build
# OPEN_ENV adds settings to the program's environment, e.g. OPEN_ENV=GLIBC_TUNABLES=glibc.malloc.hugetlb=0
# to compare a start without the large-page heap.
# FRAGMENTED=1 leaves the system's free memory in small pages before the measured runs
# (BUILD_DIR/bench/fragment_memory), as on a desktop that has run for days: any large page the
# program gets then costs the kernel a compaction.
# OPEN_TABS=N makes (and keeps in BUILD_DIR/bench/open-data/COUNT-tabsN) the same file with N tabs
# left open in its settings (accounts, deposits, loans, a tag, expense groups and categories),
# which the program restores before its first paint.
# OPEN_LOADED=1 also waits, after the first paint, for what loads after it (the past years) and
# prints the time and the peak resident size by then; the processor time then covers that too.
# OPEN_YEAR_SWITCH=1 also, once everything has loaded, chooses the year before the one shown as the
# year list chooses it, and prints the time from that choice until everything has loaded again
# and the peak resident size by then (the program ends after it).
# OPEN_TAB_SWITCH=1 measures a switch to a category tab instead, on the same operations with one
# tab left open (kept in BUILD_DIR/bench/open-data/COUNT-switch-TAB): "Расходы" (every expense of
# the shown year, the largest category tab of the file) and the first kind of expense. After the
# main table's first paint a real Ctrl+Shift+Tab (xdotool) makes the tab active; the program
# reports the time from the key, as the X server stamped it, to the tab's first whole paint with
# every operation of its list delivered. Each run starts the program twice a tab: the key right
# after the first paint (the past years still loading, a year at a time: the key may wait for the
# year under way, which counts), and once everything has loaded. The figure the script prints
# beside it also holds xdotool's own start and the wait for the report line, which may come
# after the next year. No category of a year can hold 15,000 operations (a month takes 1,200 at
# most): "Расходы" of the 150,000 file, 10,909 operations, is the largest category tab there is.
set -euo pipefail

COUNT=${1:-150000}
RUNS=${RUNS:-3}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
PROGRAM="$BUILD_DIR/tallyra"
MAKER="$BUILD_DIR/bench/make_data_file"
OPEN_TABS=${OPEN_TABS:-0}
OPEN_LOADED=${OPEN_LOADED:-0}
OPEN_TAB_SWITCH=${OPEN_TAB_SWITCH:-0}
OPEN_YEAR_SWITCH=${OPEN_YEAR_SWITCH:-0}
FRAGMENTED=${FRAGMENTED:-0}
FRAGMENTER="$BUILD_DIR/bench/fragment_memory"
case "$OPEN_TABS" in ''|*[!0-9]*) echo "program_open: OPEN_TABS must be a number" >&2; exit 1 ;; esac
if [ "$OPEN_TAB_SWITCH" = 1 ] && [ "$OPEN_TABS" -gt 0 ]; then
  echo "program_open: OPEN_TAB_SWITCH opens files of one saved tab: leave OPEN_TABS out" >&2; exit 1
fi
DATA="$BUILD_DIR/bench/open-data/$COUNT"
MAKER_ARGS=("$COUNT")
if [ "$OPEN_TABS" -gt 0 ]; then
  DATA="$DATA-tabs$OPEN_TABS"
  MAKER_ARGS+=("$OPEN_TABS")
fi
LOADED_ENV=""
[ "$OPEN_LOADED" = 1 ] && LOADED_ENV=TALLYRA_REPORT_LOADED=1
YEAR_ENV=""
if [ "$OPEN_YEAR_SWITCH" = 1 ]; then
  [ "$OPEN_TAB_SWITCH" = 1 ] && { echo "program_open: OPEN_YEAR_SWITCH and OPEN_TAB_SWITCH go in runs of their own" >&2; exit 1; }
  LOADED_ENV=TALLYRA_REPORT_LOADED=1
  YEAR_ENV=TALLYRA_REPORT_YEAR_SWITCH=1
fi
FILE_NAME=iCurrentUserData.idt
TIMEOUT_S=${TIMEOUT_S:-120}

TOOLS=(Xvfb /usr/bin/time)
[ "$OPEN_TAB_SWITCH" = 1 ] && TOOLS+=(xdotool)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "program_open: $tool is missing (make deps installs it)" >&2; exit 1; }
done
[ -x "$PROGRAM" ] && [ -x "$MAKER" ] || { echo "program_open: build tallyra and make_data_file first" >&2; exit 1; }
[ "$FRAGMENTED" != 1 ] || [ -x "$FRAGMENTER" ] || { echo "program_open: build fragment_memory first" >&2; exit 1; }

# Makes the data file in the folder $1 (maker arguments after it) unless it is there and newer
# than the maker.
make_data() { # folder, maker arguments
  local data=$1; shift
  if [ ! -f "$data/$FILE_NAME" ] || [ "$MAKER" -nt "$data/$FILE_NAME" ]; then
    echo "Making a data file of $COUNT operations in $data ..."
    rm -rf "$data.part"
    # A home and runtime folder of its own: the program's single-instance lock lives there.
    mkdir -p -m 700 "$data.home"
    HOME="$data.home" XDG_RUNTIME_DIR="$data.home" "$MAKER" "$data.part" "$@" >/dev/null
    rm -rf "$data.home"
    rm -rf "$data"
    mv "$data.part" "$data"
  fi
}
if [ "$OPEN_TAB_SWITCH" = 1 ]; then
  SWITCH_TABS=(expenses kind)
  for tab in "${SWITCH_TABS[@]}"; do
    make_data "$DATA-switch-$tab" "$COUNT" "$tab"
    echo "Data file: $DATA-switch-$tab/$FILE_NAME ($COUNT operations, a \"$tab\" category tab saved)"
  done
else
  make_data "$DATA" "${MAKER_ARGS[@]}"
  if [ "$OPEN_TABS" -gt 0 ]; then
    echo "Data file: $DATA/$FILE_NAME ($(du -k "$DATA/$FILE_NAME" | cut -f1) kB, $COUNT operations, $OPEN_TABS saved tabs)"
  else
    echo "Data file: $DATA/$FILE_NAME ($(du -k "$DATA/$FILE_NAME" | cut -f1) kB, $COUNT operations)"
  fi
fi

WORK=$(mktemp -d)
XVFB_PID=""
FRAGMENTER_PIDS=()
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  for pid in "${FRAGMENTER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to the given descriptor.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "program_open: Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
DISPLAY_NUMBER=$(head -n1 "$WORK/display")

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One open of the cached file in a home of its own; sets LINE, SEEN (ms) and TIME_KB. With
# "settle" the program runs until everything has loaded (the year totals it stores come after the
# first paint, once the past years are in) and the file it leaves is kept as the cached one;
# otherwise the file must be unchanged.
# With SWITCH_AFTER set to the name of a reported figure (first-paint-ms or loaded-ms), Ctrl+Shift+Tab
# is pressed as soon as that line is out; sets SWITCH_LINE and SWITCH_SEEN (ms from the key's
# sending to the report, as the script saw it).
SWITCH_AFTER=""
open_once() { # run name, settle|check
  local home="$WORK/home-$1" out="$WORK/out-$1" started pid deadline code before after sent=""
  local switch_env="" loaded_env=$LOADED_ENV year_env=""
  [ -n "$SWITCH_AFTER" ] && switch_env=TALLYRA_REPORT_TAB_SWITCH=1
  [ "$2" = settle ] && loaded_env=TALLYRA_REPORT_LOADED=1
  [ "$2" = settle ] || year_env=$YEAR_ENV
  mkdir -p "$home/Documents/TallyraFiles"
  mkdir -m 700 "$home/.runtime"
  cp "$DATA/$FILE_NAME" "$home/Documents/TallyraFiles/"
  before=$(sha256sum <"$home/Documents/TallyraFiles/$FILE_NAME")
  : >"$out"
  started=$(now_ms)
  env -i PATH="$PATH" HOME="$home" DISPLAY=":$DISPLAY_NUMBER" LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$home/.runtime" TALLYRA_REPORT_FIRST_PAINT=1 TALLYRA_EXIT_AFTER_FIRST_PAINT=1 $loaded_env $switch_env $year_env ${OPEN_ENV:-} \
    /usr/bin/time -v -o "$WORK/time-$1" "$PROGRAM" >"$out" 2>"$WORK/err-$1" &
  pid=$!
  SEEN=""; SWITCH_SEEN=""
  deadline=$((started + TIMEOUT_S * 1000))
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$SEEN" ] && grep -q '^first-paint-ms=' "$out"; then SEEN=$(($(now_ms) - started)); fi
    if [ -n "$SWITCH_AFTER" ] && [ -z "$sent" ] && grep -q "^$SWITCH_AFTER=" "$out"; then
      sent=$(now_ms)
      DISPLAY=":$DISPLAY_NUMBER" xdotool key ctrl+shift+Tab
    fi
    if [ -n "$sent" ] && [ -z "$SWITCH_SEEN" ] && grep -q '^tab-switch-ms=' "$out"; then
      SWITCH_SEEN=$(($(now_ms) - sent))
    fi
    [ "$(now_ms)" -gt "$deadline" ] && { kill "$pid"; echo "program_open: no report within ${TIMEOUT_S}s" >&2; break; }
    sleep 0.005
  done
  code=0; wait "$pid" || code=$?
  LINE=$(grep -m1 '^first-paint-ms=' "$out" || true)
  LOADED_LINE=$(grep -m1 '^loaded-ms=' "$out" || true)
  SWITCH_LINE=$(grep -m1 '^tab-switch-ms=' "$out" || true)
  YEAR_LINE=$(grep -m1 '^year-switch-ms=' "$out" || true)
  if [ -z "$LINE" ] || [ "$code" != 0 ] || { [ -n "$loaded_env" ] && [ -z "$LOADED_LINE" ]; } ||
    { [ -n "$SWITCH_AFTER" ] && [ -z "$SWITCH_LINE" ]; } || { [ -n "$year_env" ] && [ -z "$YEAR_LINE" ]; }; then
    echo "program_open: run $1 failed (exit code $code)" >&2
    cat "$out" "$WORK/err-$1" >&2
    tail -n 20 "$home/Documents/TallyraFiles/AppLog.txt" >&2 2>/dev/null || true
    exit 1
  fi
  [ -n "$SEEN" ] || SEEN=$(($(now_ms) - started))
  TIME_KB=$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+).*/\1/p' "$WORK/time-$1")
  # the processor time of the whole run (it ends at the first paint): steadier than the clock
  # on a busy machine
  CPU_MS=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%d", t * 1000 }' "$WORK/time-$1")
  SYS_MS=$(awk -F': ' '/System time/ { printf "%d", $2 * 1000 }' "$WORK/time-$1")
  after=$(sha256sum <"$home/Documents/TallyraFiles/$FILE_NAME")
  if [ "$2" = settle ]; then
    cp "$home/Documents/TallyraFiles/$FILE_NAME" "$DATA/$FILE_NAME"
    touch "$DATA/settled-loaded"
  # A year chosen is kept in the file's settings: a run that switches the year may write it.
  elif [ "$before" != "$after" ] && [ -z "$year_env" ]; then
    echo "program_open: the data file was written" >&2
    exit 1
  fi
}
# Fragments the free memory (FRAGMENTED=1): most of it once before the first run, and before each
# run a further FRAGMENT_TOPUP_MB (1024), for the large pages the last run left free when it
# ended; all of it is given back when the script ends.
fragment() { # [MB]
  [ "$FRAGMENTED" = 1 ] || return 0
  local out="$WORK/fragmented-${#FRAGMENTER_PIDS[@]}"
  "$FRAGMENTER" ${1:-} >"$out" &
  FRAGMENTER_PIDS+=($!)
  while ! grep -q '^fragmented' "$out"; do
    kill -0 "${FRAGMENTER_PIDS[-1]}" 2>/dev/null || { echo "program_open: fragment_memory failed" >&2; exit 1; }
    sleep 0.1
  done
}
figure() { sed -E "s/.*$1=(-?[0-9]+).*/\1/" <<<"$LINE"; }
loaded_figure() { sed -E "s/.*(^| )$1=(-?[0-9]+).*/\2/" <<<"$LOADED_LINE"; }
year_figure() { sed -E "s/.*(^| )$1=(-?[0-9]+).*/\2/" <<<"$YEAR_LINE"; }

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
switch_figure() { sed -E "s/.*(^| )$1=(-?[0-9]+).*/\2/" <<<"$SWITCH_LINE"; }

# The switch to each saved tab: in each run the key right after the first paint, then once
# everything has loaded, each in a start of its own.
if [ "$OPEN_TAB_SWITCH" = 1 ]; then
  for tab in "${SWITCH_TABS[@]}"; do
    DATA="$BUILD_DIR/bench/open-data/$COUNT-switch-$tab"
    if [ ! -f "$DATA/settled-loaded" ]; then
      SWITCH_AFTER=""; LOADED_ENV=""
      open_once "first-$tab" settle
    fi
    for after in first-paint-ms loaded-ms; do
      SWITCH_AFTER=$after
      LOADED_ENV=""
      [ "$after" = loaded-ms ] && LOADED_ENV=TALLYRA_REPORT_LOADED=1
      switch_ms=(); wait_ms=(); seen_ms=(); title=""; rows=""
      for run in $(seq "$RUNS"); do
        open_once "$tab-$after-$run" check
        ms=$(switch_figure tab-switch-ms); wait=$(switch_figure input-wait-ms)
        rows=$(switch_figure tab-operations); title=$(sed -E 's/.* tab=//' <<<"$SWITCH_LINE")
        switch_ms+=("$ms"); wait_ms+=("$wait"); seen_ms+=("$SWITCH_SEEN")
        printf 'run %d, "%s" (%d operations), Ctrl+Shift+Tab after %s: painted in %4d ms (the key waited %4d ms to reach the program; the script saw %4d ms)\n' \
          "$run" "$title" "$rows" "${after%-ms}" "$ms" "$wait" "$SWITCH_SEEN"
      done
      printf 'median of %d runs, %d operations, "%s" tab of %d operations, switched after %s: %d ms (key waited %d ms, script %d ms)\n' \
        "$RUNS" "$COUNT" "$title" "$rows" "${after%-ms}" "$(median "${switch_ms[@]}")" "$(median "${wait_ms[@]}")" \
        "$(median "${seen_ms[@]}")"
    done
  done
  exit 0
fi

# A new file lacks the year totals the program keeps in it: its first open computes and stores
# them. That open is shown once, apart; the runs measured open the file as the program left it.
if [ ! -f "$DATA/settled-loaded" ]; then
  open_once first settle
  printf 'first open of the new file (stores its year totals): first paint %d ms, peak RSS %d kB\n' \
    "$(figure first-paint-ms)" "$(figure peak-rss-kb)"
fi

paint_ms=(); seen_ms=(); peak_kb=(); time_kb=(); cpu_ms=(); loaded_ms=(); loaded_kb=(); year_ms=(); year_kb=()
fragment
for run in $(seq "$RUNS"); do
  fragment "${FRAGMENT_TOPUP_MB:-1024}"
  open_once "$run" check
  ms=$(figure first-paint-ms); kb=$(figure peak-rss-kb)
  paint_ms+=("$ms"); seen_ms+=("$SEEN"); peak_kb+=("$kb"); time_kb+=("$TIME_KB"); cpu_ms+=("$CPU_MS")
  printf 'run %d: first paint %5d ms (seen by the script at %5d ms, processor %5d ms, kernel %4d ms), peak RSS %6d kB (time -v: %6d kB)\n' \
    "$run" "$ms" "$SEEN" "$CPU_MS" "$SYS_MS" "$kb" "$TIME_KB"
  if [ -n "$LOADED_ENV" ]; then
    lms=$(loaded_figure loaded-ms); lkb=$(loaded_figure loaded-peak-rss-kb)
    loaded_ms+=("$lms"); loaded_kb+=("$lkb")
    printf '       everything loaded %5d ms, peak RSS %6d kB\n' "$lms" "$lkb"
  fi
  if [ -n "$YEAR_ENV" ]; then
    yms=$(year_figure year-switch-ms); ykb=$(year_figure year-switch-peak-rss-kb)
    year_ms+=("$yms"); year_kb+=("$ykb")
    printf '       the year before, everything loaded again %5d ms after the choice, peak RSS %6d kB\n' "$yms" "$ykb"
  fi
done

m_paint=$(median "${paint_ms[@]}"); m_seen=$(median "${seen_ms[@]}")
slowest=$(printf '%s\n' "${paint_ms[@]}" | sort -n | tail -n1)
m_peak=$(median "${peak_kb[@]}"); m_time=$(median "${time_kb[@]}"); m_cpu=$(median "${cpu_ms[@]}")
printf 'median of %d runs, %d operations: first paint %d ms (slowest %d ms; script %d ms, processor %d ms), peak RSS %d MB (time -v: %d MB)\n' \
  "$RUNS" "$COUNT" "$m_paint" "$slowest" "$m_seen" "$m_cpu" "$((m_peak / 1024))" "$((m_time / 1024))"
if [ -n "$LOADED_ENV" ]; then
  printf 'median of %d runs, %d operations: everything loaded %d ms, peak RSS %d MB\n' \
    "$RUNS" "$COUNT" "$(median "${loaded_ms[@]}")" "$(($(median "${loaded_kb[@]}") / 1024))"
fi
if [ -n "$YEAR_ENV" ]; then
  printf 'median of %d runs, %d operations: year switch %d ms, peak RSS %d MB\n' \
    "$RUNS" "$COUNT" "$(median "${year_ms[@]}")" "$(($(median "${year_kb[@]}") / 1024))"
fi
