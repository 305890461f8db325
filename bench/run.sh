#!/bin/sh
# Measures zentu and prints the figures as Markdown (also kept in
# build/bench/performance.md; hyperfine's own output goes to build/bench/bench.log):
#   1. a typical run (100 players, all six bulletins rebuilt) against the
#      durable floor: a minimal static C launcher starting the game, then the
#      run's file work with the run's syncs and no lookup or check
#      (bench/file_floor.c); for information against the game alone, started
#      bare by hyperfine, and the launcher alone; and the system calls of
#      that run, counted by strace;
#   2. growth of wall time and peak memory from 10^3 to 10^6 records in each
#      standings file;
#   3. output speed of the 10^6-record run against cat writing as many bytes
#      to the same file system, then fdatasync of that file and fsync of its
#      directory (sync -d, sync), as the run syncs its bulletins;
#   3b. the cost of the web files (ZENTU_WEB) on the 10^6-record run: the
#      same run with and without them;
#   4. a keystroke's round trip through the serial bridge's relay against the
#      same echo with the measuring end connected to DOSBox directly
#      (bench/serial_roundtrip.py; needs dosbox, nasm and python3, else it
#      is skipped with the reason).
# All ratios come from this one run. Every target gets PASS or MISS, and a
# closing table lists them. The exit code is 0 even on a MISS (this is a
# measurement); it is non-zero only when something could not be run.
#
# The game is a copy of /bin/true: a real, dynamically linked program that
# exits at once, so that "the game alone" costs what starting an ordinary
# program costs, and the issue's own figures were taken with it. A static
# do-nothing program (bench/quick_game.c) is timed for information only: it
# skips the dynamic loading that every real game pays.
#
# Usage: sh bench/run.sh        (or: make bench)
# Knobs: BENCH_RUNS (runs of the typical case, at least 20; default 200:
#        a start of the game alone is well under a millisecond and noisy),
#        BENCH_BIG_RUNS (runs of each 10^6-record case; default 10),
#        BENCH_KEYSTROKES (keystrokes timed each way through the serial bridge;
#        default 1000),
#        TMPDIR (where the sandbox goes; it is removed at the end),
#        BENCH_COMPARE (another zentu binary, timed beside the release build
#        in the typical and the output-speed runs: an A/B in one run).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build/bench
jobs=$(nproc 2>/dev/null || echo 2)
runs=${BENCH_RUNS:-200}
big_runs=${BENCH_BIG_RUNS:-10}
[ "$runs" -ge 20 ] || runs=20
compare=${BENCH_COMPARE:-}
if [ -n "$compare" ]; then
  [ -x "$compare" ] || { echo "bench: BENCH_COMPARE=$compare is not a program" >&2; exit 1; }
  compare=$(cd "$(dirname "$compare")" && pwd)/$(basename "$compare")
fi

fail() {
  echo "bench: $*" >&2
  exit 1
}

# --- what the benchmark needs ------------------------------------------------
have_cmd() { command -v "$1" >/dev/null 2>&1; }
missing=""
have_cmd hyperfine || missing="$missing hyperfine"
have_cmd strace || missing="$missing strace"
[ -x /usr/bin/time ] || missing="$missing time"
have_cmd cmake || missing="$missing cmake"
have_cmd g++ || missing="$missing g++"
have_cmd cc || missing="$missing gcc"
have_cmd make || missing="$missing make"
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    # Another package installation holds the lock: wait for it to end.
    while pgrep -x apt-get >/dev/null || pgrep -x dpkg >/dev/null; do sleep 5; done
    apt-get update -qq >&2
    # shellcheck disable=SC2086
    apt-get install -y -qq $missing >&2
  else
    echo "missing:$missing" >&2
    echo "run as root: apt-get update && apt-get install -y$missing" >&2
    exit 1
  fi
fi

# --- the release binary and the helpers -----------------------------------------
mkdir -p "$build"
log=$build/bench.log
: >"$log"
echo "building the release binary in $build" >&2
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZENTU_BUILD_286=OFF >>"$log" 2>&1 ||
  ! cmake --build "$build" -j "$jobs" --target zentu >>"$log" 2>&1; then
  cat "$log" >&2
  fail "the release build failed"
fi
zentu=$build/zentu
[ -x "$zentu" ] || fail "$zentu was not built"
standin_dos=""
if have_cmd dosbox && have_cmd python3 &&
  cmake --build "$build" -j "$jobs" --target standin_dos >>"$log" 2>&1; then
  standin_dos=$build/dos/STANDIN.COM
fi
cc -O2 -o "$build/gen_standings" "$here/gen_standings.c" ||
  fail "cc could not build bench/gen_standings.c"
for h in launcher file_floor quick_game; do
  cc -O2 -static -o "$build/$h" "$here/$h.c" || fail "cc could not build bench/$h.c statically"
done

# --- the sandbox: drive C: with the game, the bulletins and the node ----------
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zentu-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
tmp=$(cd "$tmp" && pwd -P)
case $tmp in
  *[[:space:]\'\"\\]*) fail "the temp dir $tmp holds a blank, a quote or a backslash" ;;
esac
c=$tmp/c
kdv=$c/KDV
bull=$c/BULL
node=$c/BBS/NODE1
mkdir -p "$kdv" "$bull" "$node"
[ -x /bin/true ] || fail "/bin/true is missing"
cp /bin/true "$kdv/KDV"
chmod 755 "$kdv/KDV"
printf '%s\r\n' "Zentu settings for Kardovance" "Benchmark Board" "Bench Sysop" \
  'C:\BBS\NOTE.TXT' "Back from the game." \
  'C:\BULL\RANKS.TXT' 'C:\BULL\RANKS.ANS' 'C:\BULL\INFO.TXT' 'C:\BULL\INFO.ANS' \
  'C:\BULL\FAME.TXT' 'C:\BULL\FAME.ANS' "" "" >"$kdv/zentu.cfg"
# 34 lines; line 29 is the promotion step (10).
printf '%s\r\n' 03 " 6" 120 " 4" " 90" 12 14 25 30 " 0" " 1" " 3" " 7" " 2" 21 " 5" \
  10 15 20 25 " 8" " 4" 12 " 6" " 5" " 3" " 2" " 5" 10 " 1" " 3" 60 " 0" " 8" \
  >"$kdv/kdv.cfg"
[ "$(wc -l <"$kdv/kdv.cfg")" -eq 34 ] || fail "kdv.cfg is not 34 lines"

export ZENTU_DRIVES="C=$c"
cd "$node"
bulletins="RANKS.TXT RANKS.ANS INFO.TXT INFO.ANS FAME.TXT FAME.ANS"
# The sources are made fresh before every run, so that all six bulletins are
# rebuilt each time.
touch_sources="touch $kdv/kdv.cfg $kdv/winners.kdv $kdv/winners.top"
zentu_cmd="$zentu 'C:\\KDV\\KDV' /C 38400 1 60 John Smith"
launcher_cmd="$build/launcher $kdv/KDV 'C:\\KDV\\KDV' /C 38400 1 60 John Smith"
game_cmd="$kdv/KDV"
# The floor replaces the bulletins in the run's order, both of a source
# (joined by +) written before either is synced.
floor_cmd="$build/file_floor $kdv/KDV $kdv/zentu.cfg $kdv/kdv.cfg $kdv/winners.kdv $kdv/winners.top -- $bull INFO.ANS INFO.TXT RANKS.ANS+RANKS.TXT FAME.ANS+FAME.TXT -- $c/BBS/NOTE.TXT"
compare_cmd="$compare 'C:\\KDV\\KDV' /C 38400 1 60 John Smith"


standings() { # records
  "$build/gen_standings" "$1" 1 "$kdv/winners.kdv" || fail "gen_standings failed"
  "$build/gen_standings" "$1" 2 "$kdv/winners.top" || fail "gen_standings failed"
}

# One run of zentu, checked: exit code 0, nothing on the error stream, every
# bulletin there, with at least one line per record in each standings bulletin.
checked_run() { # records
  $touch_sources
  rm -f "$bull"/*
  set +e
  "$zentu" 'C:\KDV\KDV' /C 38400 1 60 John Smith >"$tmp/zentu.out" 2>"$tmp/zentu.err"
  code=$?
  set -e
  [ "$code" -eq 0 ] || { cat "$tmp/zentu.out" >&2; fail "zentu exited with $code"; }
  [ ! -s "$tmp/zentu.err" ] || { cat "$tmp/zentu.err" >&2; fail "zentu wrote to stderr"; }
  for b in $bulletins; do
    [ -f "$bull/$b" ] || fail "zentu did not write $b"
  done
  for b in RANKS.TXT RANKS.ANS FAME.TXT FAME.ANS; do
    [ "$(wc -l <"$bull/$b")" -ge "$1" ] || fail "$b holds fewer lines than $1 records"
  done
}

bulletin_bytes() {
  total=0
  for b in $bulletins; do total=$((total + $(stat -c %s "$bull/$b"))); done
  echo "$total"
}

# Peak resident set of zentu in KiB, the highest of three runs.
peak_rss() {
  best=0
  for _ in 1 2 3; do
    $touch_sources
    /usr/bin/time -f %M -o "$tmp/rss" "$zentu" 'C:\KDV\KDV' /C 38400 1 60 John Smith \
      >/dev/null 2>"$tmp/zentu.err" || fail "zentu failed under /usr/bin/time"
    kb=$(tail -n 1 "$tmp/rss")
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}

# Median in seconds of the command named $2 in hyperfine's CSV $1.
median() { awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"; }

hf() { # hyperfine arguments...
  echo "hyperfine $*" >>"$log"
  hyperfine --style basic "$@" >>"$log" 2>&1 || { tail -n 30 "$log" >&2; fail "hyperfine failed"; }
}

calc() { awk "BEGIN { $1 }"; }
ms() { calc "v = $1 * 1000; if (v < 10) printf \"%.2f ms\", v; else if (v < 100) printf \"%.1f ms\", v; else printf \"%.0f ms\", v"; }
verdict() { calc "print ($1) ? \"PASS\" : \"MISS\""; }

out=$build/performance.md
: >"$out"
say() { printf '%s\n' "$*" | tee -a "$out"; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
fs=$(df -PT "$tmp" | awk 'NR == 2 { print $2 }')
say "Measured with \`make bench\` (\`sh bench/run.sh\`) on $(date -u '+%Y-%m-%d %H:%M UTC'):"
say "${cpu:-unknown CPU}, $jobs CPUs, Linux $(uname -r), sandbox on $fs;"
say "release build (\`-DCMAKE_BUILD_TYPE=Release\`), $(hyperfine --version)."
say "Each run is \`zentu C:\\KDV\\KDV /C 38400 1 60 John Smith\` from C:\\BBS\\NODE1 with"
say "ZENTU_DRIVES=C=<sandbox>, the game a copy of \`/bin/true\`, and kdv.cfg, winners.kdv and"
say "winners.top touched before the run, so all six bulletins are rebuilt every time."
say ""

# --- 1. typical run ------------------------------------------------------------
echo "1. typical run" >&2
standings 100
checked_run 100
# hyperfine -N splits each command with shell-word rules: the backslashes of
# the DOS path are kept by the single quotes in zentu_cmd and launcher_cmd.
# The compared binary, when there is one, in the same hyperfine run.
set --
if [ -n "$compare" ]; then set -- -n compare "$compare_cmd"; fi
hf -N --runs "$runs" --warmup 3 --prepare "$touch_sources" --export-csv "$tmp/typical.csv" \
  -n zentu "$zentu_cmd" "$@" -n game "$game_cmd" -n launcher "$launcher_cmd" \
  -n floor "$floor_cmd" -n static "$build/quick_game"
t_zentu=$(median "$tmp/typical.csv" zentu)
t_game=$(median "$tmp/typical.csv" game)
t_launch=$(median "$tmp/typical.csv" launcher)
t_floor=$(median "$tmp/typical.csv" floor)
t_static=$(median "$tmp/typical.csv" static)
ratio_typ=$(calc "printf \"%.2f\", $t_zentu / $t_floor")
say "### Typical run: 100 players, six bulletins"
say ""
say "| command | median of $runs runs |"
say "|---|---|"
say "| zentu, 100 records in each standings file | $(ms "$t_zentu") |"
if [ -n "$compare" ]; then
  t_compare=$(median "$tmp/typical.csv" compare)
  say "| the compared binary (\`BENCH_COMPARE\`), the same run | $(ms "$t_compare") |"
fi
say "| the durable floor: a static C launcher (posix_spawn, wait) starting the game, then the run's file work alone with the run's syncs (\`bench/file_floor.c\`: sources read; bulletins written, their writeback started, each synced and renamed; the directory synced; the note appended and synced; no lookup, check or lock) | $(ms "$t_floor") |"
say "| the game alone (a copy of \`/bin/true\`, started bare by hyperfine; not a target) | $(ms "$t_game") |"
say "| the launcher alone, starting the same game (not a target) | $(ms "$t_launch") |"
say "| a static do-nothing C program, started bare (not a target) | $(ms "$t_static") |"
say ""
say "Against the durable floor: ratio $ratio_typ (target <= 1.3): $(verdict "$ratio_typ <= 1.3")."
say "For information: zentu's own share $(ms "$(calc "print $t_zentu - $t_game")");"
say "the launcher $(calc "printf \"%.2f\", $t_launch / $t_game") times the game alone,"
say "the durable floor $(calc "printf \"%.2f\", $t_floor / $t_game") times the game alone,"
say "zentu $(calc "printf \"%.2f\", $t_zentu / $t_game") times the game alone and $(calc "printf \"%.2f\", $t_zentu / $t_launch") times the launcher."
if [ -n "$compare" ]; then
  say "The compared binary: $(calc "printf \"%.2f\", $t_compare / $t_zentu") times this build."
fi
say ""

# --- 1b. system calls of the typical run ----------------------------------------
# strace -c without -f counts zentu's own calls only (not the game's); the
# total with -f, zentu and the game together, is given for information.
echo "1b. system calls" >&2
$touch_sources
strace -c -o "$tmp/strace.own" "$zentu" 'C:\KDV\KDV' /C 38400 1 60 John Smith \
  >/dev/null 2>"$tmp/zentu.err" || fail "zentu failed under strace"
$touch_sources
strace -f -c -o "$tmp/strace.all" "$zentu" 'C:\KDV\KDV' /C 38400 1 60 John Smith \
  >/dev/null 2>"$tmp/zentu.err" || fail "zentu failed under strace -f"
# strace -c's table: calls in column 4, errors (when any) in column 5, the
# name last; the total line has the name "total".
sc_total() { awk '$NF == "total" { print $4 }' "$1"; }
calls_own=$(sc_total "$tmp/strace.own")
calls_all=$(sc_total "$tmp/strace.all")
if [ -z "$calls_own" ] || [ -z "$calls_all" ]; then fail "no total in strace's summary"; fi
say "### System calls of the typical run"
say ""
say "Counted by \`strace -c\` without \`-f\`: zentu's own calls, not the game's."
say ""
say "| system call | calls | failed |"
say "|---|---|---|"
# The ten most frequent, and those of the case-blind lookups, the signal
# masks, the directory changes and the renames wherever they rank.
awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, (NF == 6 ? $5 : 0), $NF }' \
  "$tmp/strace.own" | sort -k1,1nr -k3,3 |
  awk 'NR <= 10 || $3 ~ /^(newfstatat|openat|getdents64|rt_sigaction|rt_sigprocmask|chdir|renameat|renameat2|fdatasync|fsync|sync_file_range)$/ {
    printf "| `%s` | %s | %s |\n", $3, $1, $2 }' >"$tmp/strace.rows"
while IFS= read -r row; do say "$row"; done <"$tmp/strace.rows"
say "| all | $calls_own | |"
say ""
say "For information: $calls_all calls with \`strace -f -c\` (zentu and the game)."
say ""

# --- 2. growth -----------------------------------------------------------------
say "### Growth: records in each standings file"
say ""
say "| records | median wall time | runs | per record | peak RSS | bulletin bytes |"
say "|---|---|---|---|---|---|"
for n in 1000 10000 100000 1000000; do
  echo "2. growth: $n records" >&2
  standings "$n"
  checked_run "$n"
  if [ "$n" -ge 1000000 ]; then r=$big_runs w=1; else r=20 w=2; fi
  # A sync before every run, as in the output-speed runs below.
  hf -N --runs "$r" --warmup "$w" --prepare "sh -c '$touch_sources; sync'" \
    --export-csv "$tmp/g$n.csv" -n zentu "$zentu_cmd"
  t=$(median "$tmp/g$n.csv" zentu)
  kb=$(peak_rss)
  bytes=$(bulletin_bytes)
  eval "t_$n=$t kb_$n=$kb"
  per=$(calc "printf \"%.0f ns\", $t / $n * 1e9")
  say "| $n | $(ms "$t") | $r | $per | $kb KiB | $bytes |"
done
# shellcheck disable=SC2154  # set by the eval above
ratio_per=$(calc "printf \"%.2f\", ($t_1000000 / 1000000) / ($t_10000 / 10000)")
# shellcheck disable=SC2154
ratio_rss=$(calc "printf \"%.3f\", $kb_1000000 / $kb_1000")
say ""
say "Time per record, 10^6 against 10^4: ratio $ratio_per (flat: target <= 1.2): $(verdict "$ratio_per <= 1.2")."
say "Peak RSS, 10^6 against 10^3: ratio $ratio_rss (target <= 1.1): $(verdict "$ratio_rss <= 1.1")."
say ""

# --- 3. output speed -----------------------------------------------------------
echo "3. output speed" >&2
bytes=$(bulletin_bytes)
blob=$tmp/blob
# shellcheck disable=SC2086
(cd "$bull" && cat $bulletins) >"$blob"
[ "$(stat -c %s "$blob")" -eq "$bytes" ] || fail "the reference file is not $bytes bytes"
catout=$bull/CAT.OUT
# cat, then fdatasync of its file and fsync of its directory, is the
# reference of the target (the durable work the run does), writing over the
# file that its warm-up run left (as zentu replaces full bulletins); cat
# alone is for information. Every run starts with the disk quiet (sync):
# otherwise each one pays for the writeback the run before it left behind.
# One --prepare per command, in their order.
set -- --prepare "sh -c '$touch_sources; sync'" --prepare "sync" --prepare "sync" \
  -n zentu "$zentu_cmd" \
  -n cat-sync "sh -c 'cat $blob > $catout && sync -d $catout && sync $bull'" \
  -n cat "sh -c 'cat $blob > $catout'"
if [ -n "$compare" ]; then
  hf -N --runs "$big_runs" --warmup 1 --export-csv "$tmp/out.csv" "$@" \
    --prepare "sh -c '$touch_sources; sync'" -n compare "$compare_cmd"
else
  hf -N --runs "$big_runs" --warmup 1 --export-csv "$tmp/out.csv" "$@"
fi
t_z=$(median "$tmp/out.csv" zentu)
t_cs=$(median "$tmp/out.csv" cat-sync)
t_cat=$(median "$tmp/out.csv" cat)
[ -z "$compare" ] || t_zc=$(median "$tmp/out.csv" compare)
rm -f "$blob" "$catout"
mbps() { calc "printf \"%.0f MB/s\", $bytes / $1 / 1e6"; }
ratio_cat=$(calc "printf \"%.2f\", $t_z / $t_cs")
say "### Output speed: 10^6 records, $bytes bytes of bulletins"
say ""
say "| command | median of $big_runs runs | throughput |"
say "|---|---|---|"
say "| zentu, six bulletins | $(ms "$t_z") | $(mbps "$t_z") |"
[ -z "$compare" ] ||
  say "| the compared binary (\`BENCH_COMPARE\`) | $(ms "$t_zc") | $(mbps "$t_zc") |"
say "| \`cat\` of as many bytes to a file in the same directory, then \`sync -d\` of the file and \`sync\` of the directory | $(ms "$t_cs") | $(mbps "$t_cs") |"
say "| \`cat\` alone (not a target) | $(ms "$t_cat") | $(mbps "$t_cat") |"
say ""
say "Against cat with the syncs: ratio $ratio_cat (target <= 1.3): $(verdict "$ratio_cat <= 1.3")."
say "For information: ratio $(calc "printf \"%.2f\", $t_z / $t_cat") against cat alone."
say ""

# --- 3b. the web files ------------------------------------------------------------
echo "3b. web files" >&2
www=$c/WWW
mkdir -p "$www"
# Both through env(1), so that they differ in ZENTU_WEB alone (empty is unset).
hf -N --runs "$big_runs" --warmup 1 --export-csv "$tmp/web.csv" \
  --prepare "sh -c '$touch_sources; sync'" --prepare "sh -c '$touch_sources; sync'" \
  -n without "env ZENTU_WEB= $zentu_cmd" -n with "env ZENTU_WEB=$www $zentu_cmd"
for f in info.html info.json ranks.html ranks.json fame.html fame.json; do
  [ -f "$www/$f" ] || fail "zentu did not write the web file $f"
done
web_bytes=0
for f in "$www"/*; do web_bytes=$((web_bytes + $(stat -c %s "$f"))); done
t_wo=$(median "$tmp/web.csv" without)
t_wi=$(median "$tmp/web.csv" with)
ratio_web=$(calc "printf \"%.2f\", $t_wi / $t_wo")
rm -rf "$www"
say "### Web files: 10^6 records, $web_bytes bytes of pages and documents"
say ""
say "| command | median of $big_runs runs |"
say "|---|---|"
say "| zentu, six bulletins | $(ms "$t_wo") |"
say "| zentu, six bulletins and the six web files (\`ZENTU_WEB\`) | $(ms "$t_wi") |"
say ""
say "With the web files against without: ratio $ratio_web (target <= 1.5): $(verdict "$ratio_web <= 1.5")."
say ""

# --- a keystroke's round trip through the serial bridge -------------------------
serial_ratio=""
say "### A keystroke through the serial bridge"
say ""
if [ -n "$standin_dos" ]; then
  echo "timing keystrokes through DOSBox, directly and through zentu" >&2
  python3 "$here/serial_roundtrip.py" "$zentu" "$standin_dos" "${BENCH_KEYSTROKES:-1000}" \
    >"$tmp/serial.md" 2>>"$log" || fail "bench/serial_roundtrip.py failed (see $log)"
  grep -v '^RESULT ' "$tmp/serial.md" | while IFS= read -r line; do say "$line"; done
  # shellcheck disable=SC2046
  set -- $(sed -n 's/^RESULT //p' "$tmp/serial.md")
  serial_ratio=$1
  say "Median through zentu against directly, both with txdelay:1: ratio $serial_ratio (target <= 1.2): $(verdict "$serial_ratio <= 1.2"); p99 $2 ms directly, $3 ms through zentu (reported, no target: DOSBox polls its serial port on its own clock)."
else
  say "Round trips skipped: they need dosbox, python3 and the DOS stand-in (nasm)."
fi
say ""

# --- the targets, all from this run ---------------------------------------------
say "### Targets"
say ""
say "| target | measured | limit | verdict |"
say "|---|---|---|---|"
say "| 10^6-record run against \`cat\` of the same bytes with the syncs | $ratio_cat | 1.3 | $(verdict "$ratio_cat <= 1.3") |"
say "| typical run against the durable floor | $ratio_typ | 1.3 | $(verdict "$ratio_typ <= 1.3") |"
say "| 10^6-record run with the web files against without | $ratio_web | 1.5 | $(verdict "$ratio_web <= 1.5") |"
say "| peak RSS, 10^6 against 10^3 records | $ratio_rss | 1.1 | $(verdict "$ratio_rss <= 1.1") |"
say "| time per record, 10^6 against 10^4 records | $ratio_per | 1.2 | $(verdict "$ratio_per <= 1.2") |"
if [ -n "$serial_ratio" ]; then
  say "| keystroke round trip through the serial relay against DOSBox directly (median) | $serial_ratio | 1.2 | $(verdict "$serial_ratio <= 1.2") |"
else
  say "| keystroke round trip through the serial relay | skipped: DOSBox, python3 or the DOS stand-in (nasm) missing | 1.2 | - |"
fi
say ""
say "System calls of the typical run: $calls_own (zentu's own), $calls_all with the game."

echo "figures kept in $out; hyperfine's output in $log" >&2
