#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz/) and runs each one over
# its committed seeds for a bounded time, all targets at once.  A crash, a
# sanitizer report, a leak, an input running longer than 10 s (a hang) or
# memory beyond 2 GB fails the run; the input that did it is kept in
# build-fuzz/artifacts/<target>/ and can be replayed with
#   FUZZ_TRACE=1 build-fuzz/fuzz/fuzz_<target> <file>
# New inputs the fuzzers find go to build-fuzz/corpus/<target>/.
#
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: engine (the exported functions), codec (PNG and JPEG sources),
# image (picture operations and container conversions), plugin (the entry
# point on the stand-in host), options (quindo-render's command line), png
# (quindo-render's PNG reader, on whole files).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(engine codec image plugin options png)

scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUINDO_FUZZ=ON -DQUINDO_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target quindo_fuzzers

pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
  build-fuzz/fuzz/"fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t/" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"build-fuzz/fuzz_$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/fuzz_$t.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "build-fuzz/fuzz_$t.log")
    echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s (${rate:-?}/s), no finding"
  else
    failed=1
    echo "fuzz_$t: FAILED (log: build-fuzz/fuzz_$t.log, input: build-fuzz/artifacts/$t/)"
    grep -v -E '^#[0-9]+ ' "build-fuzz/fuzz_$t.log" | tail -40
  fi
done
exit $failed
