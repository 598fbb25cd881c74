#!/usr/bin/env bash
# Configures and builds into build/ (or $DORVEX_BUILD_DIR): both programs and the tests, or only the targets
# named in DORVEX_BUILD_TARGETS (space-separated, e.g. "Dorvex") with what they link.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVEX_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${DORVEX_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
