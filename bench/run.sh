#!/usr/bin/env bash
# Whole-process timings on a generated log, side by side with cat and grep:
#   bench/run.sh [SIZE]      (SIZE as the generator takes it: 256M, 1G, 4G; default 1G)
# Prints one table: median time, GB/s, ratio to grep, peak resident memory. report-modes is
# the report with missions in any folder and every sortie on; all-report and all-summary are
# report --all-pilots --format csv and summary --all-pilots; summary-csv and summary-page are
# summary --all-pilots in csv and as the logbook page, each written to a file; the rows ending
# in -1 read the log on one thread (SORTIEBOOK_THREADS=1) instead of one a processor; sorties
# and all-sorties are the combat record in csv, of the busiest pilot and of every pilot, on a
# log of the same size made with --combat (grep-combat is grep on that log, and their ratio is
# to it). The last line times every pilot's sorties on one thread pinned to each processor.
set -euo pipefail
size=${1:-1G}
runs=${RUNS:-10}
source "$(dirname "$0")/lib.sh"

bench_build sortiebook-cli sortiebook-loggen
cli=$root/build/release/sortiebook-cli
gen=$root/build/release/tools/sortiebook-loggen

log=$tmp/server.lst
"$gen" --seed 1 --size "$size" --output "$log"
bytes=$(stat -c %s "$log")
combat=$tmp/combat.lst
"$gen" --seed 1 --size "$size" --combat --output "$combat"

# The busiest pilot: the most seat lines in the log's first 64 MiB.
pilot=$(head -c 67108864 "$log" | LC_ALL=C perl -ne 'print "$1\n" if /seat occupied by (.*?) at /' |
        LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -rn | sed -En '1s/^ *[0-9]+ //p')
combatPilot=$(head -c 67108864 "$combat" |
  LC_ALL=C perl -ne 'print "$1\n" if /seat occupied by (.*?) at /' |
  LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -rn | sed -En '1s/^ *[0-9]+ //p')
cat "$log" "$combat" >/dev/null  # a warm page cache
bench_time \
  cat "cat $(q "$log")" \
  grep "LC_ALL=C grep -c -F 'seat occupied by ' $(q "$log")" \
  pilots "$(q "$cli") pilots $(q "$log")" \
  report "$(q "$cli") report $(q "$log") --pilot $(q "$pilot")" \
  report-modes "$(q "$cli") report $(q "$log") --pilot $(q "$pilot") --missions any --every-sortie" \
  all-report "$(q "$cli") report $(q "$log") --all-pilots --format csv" \
  all-summary "$(q "$cli") summary $(q "$log") --all-pilots" \
  all-report-1 "SORTIEBOOK_THREADS=1 $(q "$cli") report $(q "$log") --all-pilots --format csv" \
  all-summary-1 "SORTIEBOOK_THREADS=1 $(q "$cli") summary $(q "$log") --all-pilots" \
  summary-csv "$(q "$cli") summary $(q "$log") --all-pilots --format csv --output $(q "$tmp/summary.csv")" \
  summary-page "$(q "$cli") summary $(q "$log") --all-pilots --format html --output $(q "$tmp/summary.html")" \
  grep-combat "LC_ALL=C grep -c -F 'seat occupied by ' $(q "$combat")" \
  sorties "$(q "$cli") sorties $(q "$combat") --pilot $(q "$combatPilot") --format csv" \
  all-sorties "$(q "$cli") sorties $(q "$combat") --all-pilots --format csv"

python3 - "$tmp" "$bytes" "$pilot" "$combatPilot" <<'PY'
import json, sys
tmp, size, pilot, combatPilot = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
results = {r["command"]: r for r in json.load(open(f"{tmp}/times.json"))["results"]}
grep = results["grep"]["median"]
print(f"log: {size / 2**30:.2f} GiB generated (seed 1); busiest pilot: {pilot}; "
      f"of the --combat log: {combatPilot}")
print(f"{'command':<12} {'median s':>9} {'GB/s':>7} {'x grep':>7} {'peak RSS MiB':>13}")
for name in ("cat", "grep", "pilots", "report", "report-modes", "all-report", "all-summary",
             "all-report-1", "all-summary-1", "summary-csv", "summary-page", "grep-combat",
             "sorties", "all-sorties"):
    t = results[name]["median"]
    base = results["grep-combat"]["median"] if "sorties" in name else grep
    rss = int(open(f"{tmp}/rss.{name}").read().split()[-1]) / 1024
    print(f"{name:<12} {t:>9.3f} {size / t / 1e9:>7.2f} {t / base:>7.2f} {rss:>13.1f}")
print(f"report with both modes on / off: "
      f"{results['report-modes']['median'] / results['report']['median']:.2f}")
print(f"summary --all-pilots as the page / in csv: "
      f"{results['summary-page']['median'] / results['summary-csv']['median']:.2f}")
PY

# The machine's state, to read the ratios by: on a shared machine one processor may run a third
# slower than another, and the commands that need two wait for the slower where grep needs one.
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
  line="every pilot's sorties on one thread, pinned to each processor:"
  for cpu in $(seq 0 $(($(nproc) - 1))); do
    start=$(date +%s.%N)
    SORTIEBOOK_THREADS=1 taskset -c "$cpu" "$cli" sorties "$combat" --all-pilots --format csv >/dev/null
    end=$(date +%s.%N)
    line+=$(awk -v c="$cpu" -v s="$start" -v e="$end" 'BEGIN { printf " %d: %.2f s", c, e - s }')
  done
  echo "$line"
fi
