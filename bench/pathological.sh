#!/usr/bin/env bash
# The log shapes that cost the most, timed side by side with grep:
#   bench/pathological.sh [SIZE]   (the one-pilot log's size, as the generator takes it; 1G)
# - a log in which every line names the one pilot who flies (a dogfight every 20,000 lines):
#   report of that pilot, and report --all-pilots --format csv;
# - a log in which a million distinct names take a seat: pilots, summary --all-pilots, its
#   page; and the same log with its mission ended, all million pilots flying at once until
#   then: summary --all-pilots, its page (its size too), the page with --combat (its size too)
#   and report --all-pilots --format csv.
# Prints one table: median time, ratio to grep on the same file, peak resident memory.
set -euo pipefail
size=${1:-1G}
runs=${RUNS:-5}
source "$(dirname "$0")/lib.sh"

bench_build sortiebook-cli
cli=$root/build/release/sortiebook-cli

solo=$tmp/solo.lst
million=$tmp/million.lst
ended=$tmp/ended.lst
page=$tmp/page.html
combatPage=$tmp/combat.html
bytes=$(numfmt --from=iec "$size")
LC_ALL=C perl -e '
  my ($bytes) = @ARGV; my $n = 0; my $out = 0;
  while ($out < $bytes) {
    my $line;
    if ($n % 20000 == 0) {
      $line = "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/Steppe/Long_Haul.mis is Playing\r\n"
            . "[8:00:01 PM] Solo:Kestrel-2(0) seat occupied by Solo at 1.5 2.5\r\n";
    } else {
      my $s = $n % 60;
      $line = sprintf("[8:%02d:%02d PM] Solo:Kestrel-2 fired at Drone%d:Gannet-F at 1.5 2.5\r\n",
                      ($n / 60) % 60, $s, $n % 7);
    }
    print $line; $out += length $line; $n++;
  }' "$bytes" >"$solo"
LC_ALL=C perl -e '
  print "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/B.mis is Playing\r\n";
  my @a = ("A".."J"); my @b = ("a".."z", " ");
  srand(7);
  for my $i (0 .. 999999) {
    my $n = "=" . join("", map { $a[rand @a] } 1 .. 3) . "=" . join("", map { $b[rand @b] } 1 .. 12) . "_$i";
    print "[8:00:00 PM] $n:Kestrel-2(0) seat occupied by $n at 1.5 2.5\r\n";
  }' >"$million"
{ cat "$million"; printf '[8:30:00 PM] Mission END\r\n'; } >"$ended"

cat "$solo" "$million" "$ended" >/dev/null  # a warm page cache
bench_time \
  grep-solo "LC_ALL=C grep -c -F 'seat occupied by ' $(q "$solo")" \
  report-solo "$(q "$cli") report $(q "$solo") --pilot Solo" \
  all-report-solo "$(q "$cli") report $(q "$solo") --all-pilots --format csv" \
  grep-million "LC_ALL=C grep -c -F 'seat occupied by ' $(q "$million")" \
  pilots-million "$(q "$cli") pilots $(q "$million")" \
  summary-million "$(q "$cli") summary $(q "$million") --all-pilots" \
  page-million "$(q "$cli") summary $(q "$million") --all-pilots --format html" \
  summary-ended "$(q "$cli") summary $(q "$ended") --all-pilots" \
  page-ended "$(q "$cli") summary $(q "$ended") --all-pilots --format html --output $(q "$page")" \
  combat-page-ended "$(q "$cli") summary $(q "$ended") --all-pilots --format html --combat --output $(q "$combatPage")" \
  all-report-ended "$(q "$cli") report $(q "$ended") --all-pilots --format csv"

python3 - "$tmp" "$(stat -c %s "$solo")" "$(stat -c %s "$million")" "$(stat -c %s "$page")" \
  "$(stat -c %s "$combatPage")" <<'PY'
import json, sys
tmp, solo, million, page, combat = sys.argv[1], *map(int, sys.argv[2:6])
results = {r["command"]: r for r in json.load(open(f"{tmp}/times.json"))["results"]}
print(f"one pilot on every line: {solo / 2**30:.2f} GiB; a million names: {million / 2**20:.0f} MiB")
print(f"{'command':<16} {'median s':>9} {'x grep':>7} {'peak RSS MiB':>13}")
for name in ("grep-solo", "report-solo", "all-report-solo", "grep-million", "pilots-million",
             "summary-million", "page-million", "summary-ended", "page-ended", "combat-page-ended", "all-report-ended"):
    t = results[name]["median"]
    grep = results["grep-solo" if name.endswith("solo") else "grep-million"]["median"]
    rss = int(open(f"{tmp}/rss.{name}").read().split()[-1]) / 1024
    print(f"{name:<16} {t:>9.3f} {t / grep:>7.2f} {rss:>13.1f}")
print(f"the ended log's page: {page / 2**20:.1f} MiB; with --combat: {combat / 2**20:.1f} MiB")
PY
