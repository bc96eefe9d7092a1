#!/usr/bin/env bash
# count_startup.sh [BUILD_DIR] - the instructions of one start-up, counted
# by callgrind (valgrind), which counts the same for the same binary and
# input whatever else the machine is doing: the reading of the start-up's
# 30-row table, and the whole start-up of bench_floor.cpp's fs_startup.
# Each is run once and 101 times, so that what runs once per process
# (loading, the first call's binding) falls out of the difference.
set -euo pipefail
build=${1:-build/default}
prog=$build/bench/vantok_startup_count
count() { # MODE TIMES -> instructions
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" "$1" "$2" 2>&1 |
        sed -n 's/.*I *refs: *//p' | tr -d ,
}
per_call() { echo $((($(count "$1" 101) - $(count "$1" 1)) / 100)); }
read=$(per_call read)
empty=$(per_call empty)
startup=$(per_call startup)
echo "reading the 30-row table: $((read - empty)) instructions"
echo "the whole start-up:       $startup instructions"
