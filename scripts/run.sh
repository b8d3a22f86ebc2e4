#!/usr/bin/env bash
# Installs what is missing, builds the program and potential-render, and
# starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target potential potential-render
exec "$build/ui/potential" "$@"
