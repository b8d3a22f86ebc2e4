#!/usr/bin/env bash
# Installs what only the tests use and Debian does not package: axe-core,
# which the explorer page's tests run in the browser, from npm into the
# tests' own folder (the page never loads it). Quiet and quick when it is
# there already.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tools=$here/tests/web/axe

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ! -f "$tools/node_modules/axe-core/axe.min.js" ]; then
  # NodeSource's nodejs brings npm; Debian's needs Debian's npm beside it.
  if ! command -v npm >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  npm install --silent --prefix "$tools" >/dev/null
fi
