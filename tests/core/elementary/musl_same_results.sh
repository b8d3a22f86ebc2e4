#!/bin/sh
# Builds same_results_check.cpp and the correctly rounded functions against
# musl (Debian's musl-tools: its C library and headers) and runs it, then
# compares its line with the native glibc program's. Debian has no C++
# library built for musl, so the C++ headers are libc++'s for wasi-libc,
# which is musl too (its configuration says so), used for what they define
# inline; the one C++ runtime piece needed, allocation, is
# musl_allocation.cpp.
#
#   musl_same_results.sh NATIVE_PROGRAM SOURCE_DIR WORK_DIR
set -eu
native=$1
source=$2
work=$3
mkdir -p "$work"
objects=
for file in core/elementary/accurate_path.cpp core/elementary/exp.cpp core/elementary/log.cpp \
    core/elementary/multiprecision.cpp core/elementary/pow.cpp core/elementary/rounding.cpp \
    core/potential_kernel.cpp core/shading.cpp tests/core/elementary/same_results_check.cpp \
    tests/core/elementary/musl_allocation.cpp; do
    object="$work/$(basename "$file" .cpp).o"
    clang++ --target=x86_64-linux-musl -nostdlibinc -nostdinc++ -isystem /usr/include/wasm32-wasi/c++/v1 \
        -isystem /usr/include/x86_64-linux-musl -std=c++20 -O2 -ffp-contract=off -fno-exceptions -fno-rtti \
        -fconstexpr-steps=100000000 -I"$source" -c "$source/$file" -o "$object"
    objects="$objects $object"
done
# shellcheck disable=SC2086 # the object list is split on purpose
musl-gcc -static $objects -o "$work/same_results_check"
expected=$("$native")
actual=$("$work/same_results_check")
echo "native (glibc): $expected"
echo "musl:           $actual"
[ "$expected" = "$actual" ]
case "$expected" in
*"level 79") ;;
*) echo "pixel (198, 0) is not level 79" >&2; exit 1 ;;
esac
