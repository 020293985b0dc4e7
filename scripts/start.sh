#!/usr/bin/env bash
# Sets up the machine, builds Lectorn (Release) and starts it. Arguments are
# passed to the program (file paths to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Lectorn is built (build/bin/lectorn), but there is no display to show it on:" >&2
  echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop session," >&2
  echo "or run it in a virtual display: xvfb-run -a build/bin/lectorn" >&2
  exit 1
fi
exec build/bin/lectorn "$@"
