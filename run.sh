#!/usr/bin/env bash
# Builds Quiverton and starts it on its embedded SQLite database.
# Arguments are passed to the program (for example: ./run.sh /executebatch nothing).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh scripts/packages-run.txt
# The program alone (its libraries and shipped files): test.sh builds the tests.
scripts/build.sh quiverton
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running without windows (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/quiverton "$@"
