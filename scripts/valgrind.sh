#!/usr/bin/env bash
# Renders a short sequence (frames 0 to 3, then frame 1 again, which replays
# the surface) with quindo-render under Valgrind's memcheck: the plug-in on
# the stand-in host, the engine behind it, the PNG writer.  Any invalid read
# or write, use of uninitialised memory or leak fails the run
# (scripts/valgrind.supp holds the one report of the C library's loader that
# is not ours).
# Usage: scripts/valgrind.sh [more quindo-render options]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh valgrind
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quindo-render >/dev/null
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
valgrind --tool=memcheck --suppressions=scripts/valgrind.supp --error-exitcode=1 --leak-check=full \
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
  --track-origins=yes --quiet \
  build/bin/quindo-render -f 0-3,1 -o "$output" "$@"
echo "memcheck: clean"
