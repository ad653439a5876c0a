#!/usr/bin/env bash
# What following a log costs while the server writes nothing: starts `sortiebook-cli report
# --follow` and `sorties --all-pilots --follow` on a generated log, lets them wait for SECONDS
# (30 by default) with no writes, and prints the processor time each used meanwhile, as a
# share of one processor. A follower that polls in a loop shows here.
#   bench/follow_idle.sh [SECONDS]
set -euo pipefail
seconds=${1:-30}
source "$(dirname "$0")/lib.sh"

bench_build sortiebook-cli sortiebook-loggen
cli=$root/build/release/sortiebook-cli
gen=$root/build/release/tools/sortiebook-loggen

log=$tmp/server.lst
"$gen" --seed 1 --size 16M --combat --output "$log"
pilot=$(LC_ALL=C grep -m1 -o 'seat occupied by [A-Za-z]* at' "$log" | sed 's/seat occupied by //; s/ at$//')

# The processor time a process has used, in clock ticks (user and system).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$cli" report "$log" --pilot "$pilot" --follow >/dev/null &
report=$!
"$cli" sorties "$log" --all-pilots --follow >/dev/null &
sorties=$!
trap 'kill $report $sorties 2>/dev/null; rm -rf "$tmp"' EXIT
sleep 3  # each reads the log to its end and waits
r0=$(ticks $report) s0=$(ticks $sorties)
sleep "$seconds"
r1=$(ticks $report) s1=$(ticks $sorties)
hz=$(getconf CLK_TCK)
awk -v r=$((r1 - r0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" 'BEGIN {
  printf "idle for %d s: report --follow %.2f %% of a processor, sorties --all-pilots --follow %.2f %%\n",
         t, 100 * r / hz / t, 100 * s / hz / t
}'
