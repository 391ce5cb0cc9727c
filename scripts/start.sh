#!/usr/bin/env bash
# Sets up, builds (release) and starts Kestrova.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release

app=build/release/src/app/kestrova
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Kestrova on a virtual display (xvfb-run)."
  echo "It runs normally but cannot be seen; set DISPLAY to use a real screen."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" "$@"
fi
exec "$app" "$@"
