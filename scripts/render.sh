#!/usr/bin/env bash
# Builds the effect and renders frames of the built-in test pattern (or of a
# PNG picture) through it.  Any arguments go to quindo-render (see:
# scripts/render.sh --help), e.g.
#   scripts/render.sh -f 0-99 --strength 0.8 -o /tmp/frames picture.png
# The build happens in the repository; the tool runs in the folder this
# script was started from, so that relative paths (and the default frames/)
# are the caller's.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$repo"
  scripts/deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target quindo-render >/dev/null
)
tool="$repo/build/bin/quindo-render"
output=frames
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    -h|--help) exec "$tool" --help ;;
    -o|--output) output="${args[$((i + 1))]:-$output}"; i=$((i + 1)) ;;
    -o=*|--output=*) output="${args[$i]#*=}" ;;
    -*=*) ;;
    -?*) i=$((i + 1)) ;; # every other option takes the next argument as its value
  esac
done
"$tool" -o "$output" "$@"
# A relative folder may begin with "-": cd must not read it as an option.
case "$output" in
  /*) ;;
  *) output="./$output" ;;
esac
echo "frames are in $(cd -- "$output" && pwd)"
