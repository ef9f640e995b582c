#!/usr/bin/env bash
# Builds the effect and renders frames of the built-in test pattern through
# it.  Any arguments go to quindo-render (see: scripts/render.sh --help), e.g.
#   scripts/render.sh -f 0-99 --strength 0.8 -o /tmp/frames
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quindo-render >/dev/null
output=frames
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    -h|--help) exec build/bin/quindo-render --help ;;
    -o|--output) output="${args[$((i + 1))]:-$output}" ;;
    --output=*) output="${args[$i]#--output=}" ;;
  esac
done
build/bin/quindo-render -o "$output" "$@"
echo "frames are in $(cd "$output" && pwd)"
