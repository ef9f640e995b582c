#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/), with quindo-render and the
# plug-in that some of them run, and runs them; the run ends with a summary
# of medians, one `name: value` a line.
# Usage: scripts/bench.sh [Google Benchmark options, e.g. --benchmark_filter=Step]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUINDO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target quindo_bench
build-bench/benchmark/quindo_bench "$@"
