#!/usr/bin/env bash
# Installs what is missing, builds every program and everything
# `cmake --install` installs, and starts the dialog.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target installed_files
exec "$build/ui/potential" "$@"
