#!/bin/bash
# Fuzzes the load path for a given time (make fuzz): JOBS fuzzing processes share one corpus
# folder, and a process that stops at a finding (a crash, a hang or an allocation over the
# limit, whose input libFuzzer has written to the findings folder) is started again for the time
# left, so that the run goes on after each finding.
# libFuzzer's fork mode would do that too, but it starts the program anew for every job (a few
# seconds to a minute each), makes each job run a share of the corpus again before fuzzing, and
# runs every input a job found once more to merge it: over half an hour on a quiet machine it
# ran 30 inputs a second where one process left to run keeps 35.
# At the end it prints the inputs run, their rate and the findings, and exits non-zero when
# there is a finding or a process could not start.
#
# Usage: fuzz/run.sh FUZZER SECONDS JOBS LOG_FOLDER FINDINGS_FOLDER [libFuzzer arguments...]
# (the arguments name the corpus and seed folders, -artifact_prefix the findings folder.)

set -u
fuzzer=$1 seconds=$2 jobs=$3 logs=$4 findings=$5
shift 5

mkdir -p "$logs" "$findings"
rm -f "$logs"/worker-*.log
started=$(date +%s)
end=$((started + seconds))
marker="$logs/.started"
touch "$marker"

# One fuzzing process after another until the time is up. The first worker shows its process's
# lines; the others write them only to their logs.
worker() {
  local number=$1 run=0 left log status
  shift
  while :; do
    left=$((end - $(date +%s)))
    [ "$left" -gt 0 ] || return 0
    run=$((run + 1))
    log="$logs/worker-$number.$run.log"
    if [ "$number" -eq 1 ]; then
      "$fuzzer" "$@" -max_total_time="$left" 2>&1 | tee "$log"
      status=${PIPESTATUS[0]}
    else
      "$fuzzer" "$@" -max_total_time="$left" >"$log" 2>&1
      status=$?
    fi
    [ "$status" -eq 0 ] && return 0
    # A process that stopped before it had run its corpus cannot fuzz: starting it again would
    # only repeat that.
    if ! grep -q 'INITED' "$log"; then
      echo "fuzz: worker $number could not start (exit $status); see $log" >&2
      return 1
    fi
    echo "fuzz: worker $number stopped at a finding (exit $status); starting again for the time left" >&2
  done
}

pids=()
for number in $(seq 1 "$jobs"); do
  worker "$number" "$@" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done

elapsed=$(($(date +%s) - started))
[ "$elapsed" -gt 0 ] || elapsed=1
inputs=$(awk '/^stat::number_of_executed_units:/ { total += $2 } END { print total + 0 }' "$logs"/worker-*.log)
found=$(find "$findings" -type f -newer "$marker" | wc -l)
processes="$jobs fuzzing processes"
[ "$jobs" -eq 1 ] && processes="one fuzzing process"
echo "fuzz: $inputs inputs in $elapsed s, $((inputs / elapsed)) a second ($processes); $found findings in $findings"
[ "$found" -eq 0 ] && [ "$failed" -eq 0 ]
