#!/usr/bin/env bash
# Hostile suites of the host, long form.
#   scripts/soak.sh            fuzz every target for FUZZ_SECONDS (60), 50 killed extractions,
#                              the disk-full suite 20 times; summary in build/soak.txt
#   scripts/soak.sh --replay   build the fuzz targets and replay their seed corpora (make test)
# The fast forms of the hostile gtest suites run in ctest with every other host test.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
HOST_BUILD=${HOST_BUILD:-host/build}  # the test build (make host-test)
FUZZ_BUILD=host/build-fuzz
CORPORA=host/fuzz/corpus
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
INTERRUPT_ROUNDS=${INTERRUPT_ROUNDS:-50}
TARGETS=(fuzz_asset_path fuzz_track_name fuzz_bridge_call fuzz_event_name fuzz_archive fuzz_bible_reference fuzz_passage_read)

build_fuzz() {
  # clang 16 (Debian) brings libFuzzer and the sanitizer runtimes; the default clang cannot
  # compile the host's C++23.
  cmake -S host -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELA_FUZZ=ON \
    -DORVELA_TESTS=OFF -DORVELA_BENCH=OFF -DORVELA_AUTOMATION=OFF \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
  cmake --build "$FUZZ_BUILD" --target fuzz_targets -j "$(nproc)"
}

dict_for() {
  local d="host/fuzz/${1#fuzz_}.dict"
  [ -f "$d" ] && echo "-dict=$d"
  return 0
}

replay() {
  build_fuzz
  for t in "${TARGETS[@]}"; do
    printf '%-22s ' "$t"
    "$FUZZ_BUILD/fuzz/$t" -runs=0 "$CORPORA/$t" 2>&1 | grep -E '^#[0-9]+[[:space:]]+DONE' | tr -s '\t ' ' ' \
      || { echo "seed replay of $t failed"; "$FUZZ_BUILD/fuzz/$t" -runs=0 "$CORPORA/$t"; exit 1; }
  done
}

if [ "${1:-}" = "--replay" ]; then
  replay
  exit 0
fi

mkdir -p build
out=build/soak.txt
: >"$out"
log() { echo "$*" | tee -a "$out"; }
failed=0

log "# Orvela soak — $(date -u +%FT%TZ) — $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"

[ -x "$HOST_BUILD"/tests/hostile_interrupt_test ] || {
  echo "$HOST_BUILD has no test build: run 'make host-test' first" >&2
  exit 1
}

log ""
log "## Killed extractions ($INTERRUPT_ROUNDS rounds)"
if ORVELA_INTERRUPT_ROUNDS=$INTERRUPT_ROUNDS "$HOST_BUILD"/tests/hostile_interrupt_test \
  >build/soak-interrupt.log 2>&1; then
  result=passed
else
  result="FAILED (see build/soak-interrupt.log)"
  failed=1
fi
grep -E '^(interruption rounds|killed mid)' build/soak-interrupt.log | tee -a "$out" || true
log "result: $result"

log ""
log "## Disk full, 20 repetitions (the racing writer lands differently each time)"
if "$HOST_BUILD"/tests/hostile_disk_full_test --gtest_repeat=20 --gtest_brief=1 >build/soak-diskfull.log 2>&1; then
  log "result: passed ($(grep -c '^\[  PASSED  \]' build/soak-diskfull.log) of 20 repetitions)"
else
  log "result: FAILED (see build/soak-diskfull.log)"
  failed=1
fi
grep -q 'SKIPPED' build/soak-diskfull.log && log "note: skipped, no tmpfs could be mounted"

log ""
log "## Hostile archives"
if "$HOST_BUILD"/tests/hostile_archive_test --gtest_brief=1 >build/soak-archive.log 2>&1; then
  log "result: passed"
else
  log "result: FAILED (see build/soak-archive.log)"
  failed=1
fi

log ""
log "## libFuzzer + ASan/UBSan, ${FUZZ_SECONDS}s per target"
build_fuzz >/dev/null
mkdir -p "$FUZZ_BUILD/artifacts"
printf '%-22s %12s %10s %8s %8s  %s\n' target runs exec/s cov corpus result | tee -a "$out"
for t in "${TARGETS[@]}"; do
  work="$FUZZ_BUILD/corpus/$t"
  mkdir -p "$work"
  fuzz_log="$FUZZ_BUILD/$t.log"
  # shellcheck disable=SC2046
  if "$FUZZ_BUILD/fuzz/$t" -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$ROOT/$FUZZ_BUILD/artifacts/$t-" $(dict_for "$t") \
    "$work" "$CORPORA/$t" >"$fuzz_log" 2>&1; then
    result=clean
  else
    result="FAILED: $(ls -t "$FUZZ_BUILD/artifacts/$t-"* 2>/dev/null | head -1)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz_log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$fuzz_log")
  last=$(grep -E '^#[0-9]+' "$fuzz_log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.*corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  printf '%-22s %12s %10s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${corp:-?}" "$result" | tee -a "$out"
done

log ""
log "written to $out"
exit "$failed"
