#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs each reader's target for a
# bounded time on its seed corpus. A crash leaves its input in the work folder; add it to
# tests/data/fuzz-regress/ so the test suite replays it from then on.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 60
#   TARGET              mdl_mol mdl_ctab sdf contab ctabg (default: all)
# Environment: QEN_FUZZ_BUILD (build folder, default build/fuzz), QEN_FUZZ_WORK (corpus and crash folder,
#   default build/fuzz-work), QEN_FUZZ_JOBS (targets run at the same time, default 1).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(mdl_mol mdl_ctab sdf contab ctabg)
build=${QEN_FUZZ_BUILD:-$here/build/fuzz}
work=${QEN_FUZZ_WORK:-$here/build/fuzz-work}
jobs=${QEN_FUZZ_JOBS:-1}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2; exit 1; }
cd "$here"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel 2 --target $(printf 'fuzz_%s ' "${targets[@]}")

run_target() {
  local t=$1
  mkdir -p "$work/corpus_$t" "$work/crashes_$t"
  "$build/fuzz/fuzz_$t" "$work/corpus_$t" "$here/fuzz/corpus/$t" -dict="$here/fuzz/ctfile.dict" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/crashes_$t/" -print_final_stats=1 >"$work/log_$t.txt" 2>&1
  local rc=$?
  local runs
  runs=$(grep -Eo 'Done [0-9]+ runs' "$work/log_$t.txt" | grep -Eo '[0-9]+' || echo "?")
  if [ $rc -eq 0 ]; then
    echo "fuzz_$t: $runs runs in ${seconds}s, no failure"
  else
    echo "fuzz_$t: FAILED (exit $rc), input in $work/crashes_$t/, log $work/log_$t.txt"
  fi
  return $rc
}

status=0
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
