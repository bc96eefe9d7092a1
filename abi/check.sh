#!/usr/bin/env bash
# check.sh LIB - compares the shared library LIB, built with -g, with the
# baseline abi/libvantok.abi: a removed or changed export, or a changed
# public record, fails with abidiff's report; an added export passes.
set -euo pipefail
lib=$(readlink -f "$1")
cd "$(dirname "$0")/.."
readelf -S "$lib" | grep '[.]debug_info' >/dev/null || { echo "$lib has no debug information" >&2; exit 1; }
rc=0
abidiff --no-added-syms abi/libvantok.abi "$lib" || rc=$?
if ((rc)); then
    # abidiff's status is a set of bits.
    why=""
    for bit in 1:"abidiff failed" 2:"abidiff was used wrongly" 4:"the ABI changed" \
        8:"the change is incompatible"; do
        ((rc & ${bit%%:*})) && why+="${why:+, }${bit#*:}"
    done
    echo "abi: $lib differs from abi/libvantok.abi (abidiff exit $rc: $why)" >&2
    echo "abi: at a release, write the new baseline with abi/update.sh" >&2
    exit 1
fi
echo "abi: $lib keeps the ABI of abi/libvantok.abi"
