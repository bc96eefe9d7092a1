#!/usr/bin/env bash
# update.sh [BUILD_DIR] - writes abi/libvantok.abi, the baseline that
# abi/check.sh compares every later build with: the ABI of a shared
# library built with -g, with no path of the machine that wrote it. Run
# it at a release, once the release's exports and records are final, and
# commit the file with the release.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/abi}
command -v abidw >/dev/null || { echo "abidw not found: apt-get install abigail-tools" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOK_SHARED=ON \
    -DVANTOK_BUILD_TESTS=OFF -DVANTOK_BUILD_EXAMPLE=OFF -DVANTOK_BUILD_BENCH=OFF \
    -DVANTOK_INSTALL=OFF >/dev/null
cmake --build "$build" --target vantok >/dev/null
lib=$(readlink -f "$build"/lib/libvantok/libvantok.so)
readelf -S "$lib" | grep '[.]debug_info' >/dev/null || { echo "$lib has no debug information" >&2; exit 1; }
abidw --no-comp-dir-path --short-locs --exported-interfaces-only --out-file abi/libvantok.abi "$lib"
echo "abi/libvantok.abi: $(grep -c '<elf-symbol ' abi/libvantok.abi) symbols of $(basename "$lib")"
