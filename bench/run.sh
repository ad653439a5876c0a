#!/usr/bin/env bash
# Whole-process timings on a generated log, side by side with cat and grep:
#   bench/run.sh [SIZE]      (SIZE as the generator takes it: 256M, 1G, 4G; default 1G)
# Prints one table: median time, GB/s, ratio to grep, peak resident memory. report-modes is
# the report with missions in any folder and every sortie on; all-report and all-summary are
# report --all-pilots --format csv and summary --all-pilots; summary-csv and summary-page are
# summary --all-pilots in csv and as the logbook page, each written to a file.
set -euo pipefail
size=${1:-1G}
runs=${RUNS:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup
cmake --preset release >/dev/null
cmake --build --preset release --target sortiebook-cli sortiebook-loggen >/dev/null
cli=$root/build/release/sortiebook-cli
gen=$root/build/release/tools/sortiebook-loggen

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
log=$tmp/server.lst
"$gen" --seed 1 --size "$size" --output "$log"
bytes=$(stat -c %s "$log")

# The busiest pilot: the most seat lines in the log's first 64 MiB.
pilot=$(head -c 67108864 "$log" | LC_ALL=C perl -ne 'print "$1\n" if /seat occupied by (.*?) at /' |
        LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -rn | sed -En '1s/^ *[0-9]+ //p')
q() { printf '%q' "$1"; }

names=(cat grep pilots report report-modes all-report all-summary summary-csv summary-page)
commands=(
  "cat $(q "$log")"
  "LC_ALL=C grep -c -F 'seat occupied by ' $(q "$log")"
  "$(q "$cli") pilots $(q "$log")"
  "$(q "$cli") report $(q "$log") --pilot $(q "$pilot")"
  "$(q "$cli") report $(q "$log") --pilot $(q "$pilot") --missions any --every-sortie"
  "$(q "$cli") report $(q "$log") --all-pilots --format csv"
  "$(q "$cli") summary $(q "$log") --all-pilots"
  "$(q "$cli") summary $(q "$log") --all-pilots --format csv --output $(q "$tmp/summary.csv")"
  "$(q "$cli") summary $(q "$log") --all-pilots --format html --output $(q "$tmp/summary.html")"
)

cat "$log" >/dev/null  # a warm page cache
hyperfine --style none --output=pipe --warmup 1 --runs "$runs" --export-json "$tmp/times.json" \
  -n cat "${commands[0]}" -n grep "${commands[1]}" -n pilots "${commands[2]}" \
  -n report "${commands[3]}" -n report-modes "${commands[4]}" -n all-report "${commands[5]}" \
  -n all-summary "${commands[6]}" -n summary-csv "${commands[7]}" \
  -n summary-page "${commands[8]}" >/dev/null

for i in "${!names[@]}"; do
  /usr/bin/time -f "%M" -o "$tmp/rss.${names[$i]}" bash -c "${commands[$i]}" | cat >/dev/null
done

python3 - "$tmp" "$bytes" "$pilot" <<'PY'
import json, sys
tmp, size, pilot = sys.argv[1], int(sys.argv[2]), sys.argv[3]
results = {r["command"]: r for r in json.load(open(f"{tmp}/times.json"))["results"]}
grep = results["grep"]["median"]
print(f"log: {size / 2**30:.2f} GiB generated (seed 1); busiest pilot: {pilot}")
print(f"{'command':<12} {'median s':>9} {'GB/s':>7} {'x grep':>7} {'peak RSS MiB':>13}")
for name in ("cat", "grep", "pilots", "report", "report-modes", "all-report", "all-summary",
             "summary-csv", "summary-page"):
    t = results[name]["median"]
    rss = int(open(f"{tmp}/rss.{name}").read().split()[-1]) / 1024
    print(f"{name:<12} {t:>9.3f} {size / t / 1e9:>7.2f} {t / grep:>7.2f} {rss:>13.1f}")
print(f"report with both modes on / off: "
      f"{results['report-modes']['median'] / results['report']['median']:.2f}")
print(f"summary --all-pilots as the page / in csv: "
      f"{results['summary-page']['median'] / results['summary-csv']['median']:.2f}")
PY
