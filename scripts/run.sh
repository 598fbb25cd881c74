#!/usr/bin/env bash
# Installs what is needed, builds the standard edition Dorvex (the program and what it links, not the tests),
# prepares the delivered database file when it is absent and starts it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
DORVEX_BUILD_TARGETS=Dorvex bash "$top/scripts/build.sh"
build="${DORVEX_BUILD_DIR:-$top/build}"
bash "$top/scripts/make-database.sh" "$build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start Dorvex under a virtual display with: xvfb-run -a $build/Dorvex"
  exit 1
fi
exec "$build/Dorvex"
