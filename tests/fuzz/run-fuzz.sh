#!/bin/sh
# Runs every fuzz target built in a build directory for a number of seconds,
# each on a temporary copy of its seed corpus (the tree is never written), and
# fails when any target finds a problem.
# Usage: run-fuzz.sh BUILD_DIR [SECONDS]
# Findings (the failing inputs and the logs) are kept in BUILD_DIR/fuzz-findings.
set -u

build=${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd) || exit 2
findings="$build/fuzz-findings"

work=$(mktemp -d "${TMPDIR:-/tmp}/zentu-fuzz.XXXXXX") || exit 2
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'cleanup; exit 130' INT TERM

targets=$(find "$build" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "fuzz: no *_fuzz targets in $build"
  echo "fuzz: 0 passed, 0 failed"
  exit 1
fi

# Seeds too big to keep in the tree, written into each temporary corpus. A
# line of a megabyte without a line end (after two digits, the promotion step
# of the standings target); and a CR LF split across the host reads of 64 KiB,
# once at the first input byte's offset and once two bytes further on (where
# the standings file begins).
write_big_seeds() {
  {
    printf '10'
    awk 'BEGIN { for (i = 0; i < 50000; i++) printf "abcdefghij0123456789" }'
  } > "$1/megabyte-line"
  for pad in 65533 65535; do
    {
      printf '10'
      awk -v n="$pad" 'BEGIN { for (i = 0; i < n; i++) printf "a" }'
      printf '\r\n15\r\nBob\r\n20\r\nAl\r\n'
    } > "$1/line-end-across-reads-$pad"
  done
}

# Every target at once, each with its own log: first each seed is run once
# whole, then the fuzzing runs for the given time on inputs of at most 16 KiB.
pids=""
for target in $targets; do
  name=$(basename "$target")
  dir="$work/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  seeds="$here/corpus/${name%_fuzz}"
  if [ -d "$seeds" ]; then cp -R "$seeds/." "$dir/corpus/"; fi
  write_big_seeds "$dir/corpus"
  (
    cd "$dir" || exit 2
    "$target" -rss_limit_mb=2048 -timeout=60 -artifact_prefix="$dir/artifacts/" \
      corpus/* > "$dir/log" 2>&1 || exit $?
    exec "$target" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 \
      -timeout=30 -artifact_prefix="$dir/artifacts/" -print_final_stats=1 corpus \
      >> "$dir/log" 2>&1
  ) &
  pids="$pids $!:$name"
done

passed=0
failed=0
for entry in $pids; do
  pid=${entry%%:*}
  name=${entry#*:}
  dir="$work/$name"
  wait "$pid"
  status=$?
  found=$(find "$dir/artifacts" -type f | wc -l)
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$dir/log")
  if [ "$status" -eq 0 ] && [ "$found" -eq 0 ] && [ -n "$runs" ]; then
    passed=$((passed + 1))
    echo "$name: passed, ${runs}"
  else
    failed=$((failed + 1))
    mkdir -p "$findings/$name"
    cp "$dir/log" "$findings/$name/log"
    if [ "$found" -gt 0 ]; then cp "$dir"/artifacts/* "$findings/$name/"; fi
    # A seed that fails on its first run leaves no artifact: keep the seed.
    seed=$(sed -n 's/^Running: //p' "$dir/log" | tail -n 1)
    if [ "$found" -eq 0 ] && [ -n "$seed" ] && [ -f "$dir/$seed" ]; then
      cp "$dir/$seed" "$findings/$name/"
      found=1
    fi
    echo "$name: FAILED (exit $status), see $findings/$name"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|check failed|  (got|want) )' \
      "$dir/log" | head -n 5 | sed 's/^/    /'
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
