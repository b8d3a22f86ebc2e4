#!/bin/sh
# Builds same_results_check.cpp and the correctly rounded functions for
# WebAssembly (WASI, clang's wasm32 target with Debian's wasi-libc), runs it
# under node, and compares its line with the native program's: the results
# must not depend on the C library or the processor.
#
#   wasm_same_results.sh NATIVE_PROGRAM SOURCE_DIR WORK_DIR
set -eu
native=$1
source=$2
work=$3
mkdir -p "$work"
clang++ --target=wasm32-wasi --sysroot=/usr -std=c++20 -O2 -ffp-contract=off -fno-exceptions \
    -fconstexpr-steps=100000000 -I"$source" \
    "$source"/core/elementary/accurate_path.cpp "$source"/core/elementary/exp.cpp \
    "$source"/core/elementary/log.cpp "$source"/core/elementary/multiprecision.cpp \
    "$source"/core/elementary/pow.cpp "$source"/core/elementary/rounding.cpp \
    "$source"/core/potential_kernel.cpp "$source"/core/shading.cpp \
    "$source"/tests/core/elementary/same_results_check.cpp -o "$work/same_results_check.wasm"
cat > "$work/run.mjs" <<'JS'
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
const wasi = new WASI({ version: 'preview1', args: [], env: {} });
const module = await WebAssembly.compile(await readFile(process.argv[2]));
wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));
JS
expected=$("$native")
actual=$(node --no-warnings "$work/run.mjs" "$work/same_results_check.wasm")
echo "native:      $expected"
echo "WebAssembly: $actual"
[ "$expected" = "$actual" ]
case "$expected" in
*"level 79") ;;
*) echo "pixel (198, 0) is not level 79" >&2; exit 1 ;;
esac
