# What bench/run.sh and bench/pathological.sh share: the release build, a scratch folder and a
# side-by-side timing of named commands. Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Sets up the machine and builds the release targets named.
bench_build() {
  bash scripts/setup
  cmake --preset release >/dev/null
  cmake --build --preset release --target "$@" >/dev/null
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

q() { printf '%q' "$1"; }

# Times the commands side by side (median of $runs) and measures each one's peak resident
# memory: bench_time NAME COMMAND [NAME COMMAND...]. Leaves $tmp/times.json and $tmp/rss.NAME.
bench_time() {
  local args=() names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1") commands+=("$2")
    args+=(-n "$1" "$2")
    shift 2
  done
  hyperfine --style none --output=pipe --warmup 1 --runs "$runs" --export-json "$tmp/times.json" \
    "${args[@]}" >/dev/null
  for i in "${!names[@]}"; do
    /usr/bin/time -f "%M" -o "$tmp/rss.${names[$i]}" bash -c "${commands[$i]}" | cat >/dev/null
  done
}
