#!/usr/bin/env bash
# Installs every Debian package the project needs and the comma-decimal locale
# the tests use. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth xdotool imagemagick parallel openbox x11-utils
  libgtest-dev libbenchmark-dev libhwy-dev libpng-dev libdeflate-dev libmpfr-dev
  locales desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format
  lld wasi-libc libc++-dev-wasm32 libclang-rt-14-dev-wasm32 musl-tools
  libmicrohttpd-dev nginx wrk libjs-leaflet nodejs zsh esbuild brotli python3-markdown
  chromium chromium-driver python3-selenium python3-pil
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Without root or sudo nothing can be installed: one line says what to do.
root_unreachable() {
  [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if root_unreachable; then
    echo "install-deps.sh: cannot install ${missing[*]} without root: run this script as root, or install sudo" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A German locale lets the tests prove that numbers never follow LC_NUMERIC.
# The tests that need it skip without it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if root_unreachable; then
    echo "install-deps.sh: cannot make the de_DE.UTF-8 locale without root (its tests skip): run this script as root, or install sudo" >&2
  else
    as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
  fi
fi
