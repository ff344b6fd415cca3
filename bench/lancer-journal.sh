#!/bin/sh
# The journal's benchmarks: the timer's share of each display, the writer's, the room taken on
# disk, and the progress window opened on a year of daily practice that the program writes
# first (about half a million answers, some tens of seconds).
set -eu
cd "$(dirname "$0")/.."
exec build/bench/bench_journal "$@"
