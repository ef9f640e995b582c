#!/usr/bin/env bash
# Builds the libraries, the plug-in, the stand-in host and every test with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/, with clang,
# whose undefined-behaviour checks are the wider set; CC and CXX choose
# another compiler, e.g. gcc) and runs the whole test suite under them.  Any
# sanitizer report fails the run.
# Usage: scripts/sanitize.sh [ctest arguments ...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S . -B build-asan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
# Leaks count as failures; every error halts the process with a non-zero code.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
