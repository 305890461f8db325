#!/bin/sh
# Plays one round on the sample BBS in demo/bbs and shows what came of it.
# Usage: sh demo/run-demo.sh BUILD_DIR   (BUILD_DIR holds zentu and standin_game)
#
# The sample tree is copied to a throw-away directory that becomes drive C:
# (ZENTU_DRIVES=C=<dir>). The stand-in game is copied in as C:\KDV\KDV. The
# game's files are dated two hours back first, so that every bulletin shown
# was rebuilt because the game changed its source during the run. zentu is
# started from the node directory in the drop-file form, as a BBS would:
#   zentu C:\KDV\KDV /C
# Then come its exit code and output, every configured output (bulletins in
# code page 437 shown as UTF-8, ANSI ones with their colours), the note file,
# the web files (ZENTU_WEB=<dir>/www: a page and a JSON document of each
# bulletin pair, to open in a browser), what the game was started with, and
# the directory, which is kept.
# Then, when dosbox is installed and the DOS stand-in was assembled (nasm),
# the same round with the game as a DOS program played through DOSBox, and
# once more with a scripted caller (demo/serial_caller.py, on a
# pseudo-terminal) who sees the game's greeting on DOSBox's COM1 through the
# serial bridge ({serial}), types a line and sees its echo.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: sh demo/run-demo.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
zentu=$build/zentu
standin=$build/standin_game
for f in "$zentu" "$standin"; do
  if [ ! -x "$f" ]; then
    echo "run-demo: $f is missing; build first (make demo)" >&2
    exit 2
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zentu-demo.XXXXXX")
tmp=$(cd "$tmp" && pwd -P)
cp -R "$here/bbs/." "$tmp/"
rm -f "$tmp/.gitattributes"
cp "$standin" "$tmp/kdv/KDV"
chmod 755 "$tmp/kdv/KDV"
# GNU touch; elsewhere the files keep the copy's time, which is fresh too.
touch -d "@$(($(date +%s) - 7200))" "$tmp"/kdv/*.cfg "$tmp"/kdv/winners.* 2>/dev/null || true

# Code page 437 text to UTF-8 for the terminal, colour escapes kept; CR LF
# shown as a plain line end.
show() {
  if command -v iconv >/dev/null 2>&1; then
    iconv -f CP437 -t UTF-8 "$1" | tr -d '\r'
  else
    python3 -c 'import sys; sys.stdout.write(open(sys.argv[1], "rb").read().decode("cp437").replace("\r\n", "\n"))' "$1"
  fi
}

# Line N of the game directory's zentu.cfg, without its line end.
cfg_line() { sed -n "$1p" "$tmp/kdv/zentu.cfg" | tr -d '\r'; }

# The host file that a C: path names, found case-blind; empty when none.
host_file() {
  case $1 in
    [Cc]:*) ;;
    *) return 0 ;;
  esac
  # shellcheck disable=SC1003  # tr takes '\\' as one backslash
  rel=$(printf '%s' "${1#??}" | tr '\\' '/')
  find "$tmp" -ipath "$tmp$rel" -type f 2>/dev/null | head -n 1
}

rule() { printf '\n==== %s\n' "$*"; }

cd "$tmp/node1"
rule "run"
echo "\$ cd $tmp/node1"
echo "\$ ZENTU_DRIVES=C=$tmp ZENTU_WEB=$tmp/www zentu 'C:\\KDV\\KDV' /C"
mkdir "$tmp/www"
set +e
ZENTU_DRIVES="C=$tmp" ZENTU_WEB="$tmp/www" "$zentu" 'C:\KDV\KDV' /C >"$tmp/zentu.out" 2>"$tmp/zentu.err"
code=$?
set -e
echo "exit code: $code"
rule "standard output"
cat "$tmp/zentu.out"
if [ -s "$tmp/zentu.err" ]; then
  rule "standard error (should be empty)"
  cat "$tmp/zentu.err"
fi

# zentu.cfg lines 9, 8, 7, 6, 11, 10: information, ranks and hall of fame,
# each ANSI then plain.
for n in 9 8 7 6 11 10; do
  case $n in
    6) what="plain ranks bulletin" ;;
    7) what="ANSI ranks bulletin" ;;
    8) what="plain information bulletin" ;;
    9) what="ANSI information bulletin" ;;
    10) what="plain hall-of-fame bulletin" ;;
    11) what="ANSI hall-of-fame bulletin" ;;
  esac
  path=$(cfg_line "$n")
  case $path in
    [Nn][Oo]*)
      rule "$what: switched off (zentu.cfg line $n is \"$path\")"
      continue
      ;;
  esac
  file=$(host_file "$path")
  if [ -z "$file" ]; then
    rule "$what $path: not written"
    continue
  fi
  rule "$what $path = $file"
  show "$file"
  printf '\033[0m'
  case $n in
    7 | 9 | 11)
      if command -v ansilove >/dev/null 2>&1; then
        if ansilove -q -o "$file.png" "$file" >/dev/null 2>&1; then
          echo "picture: $file.png"
        else
          echo "picture: ansilove failed on $file"
        fi
      fi
      ;;
  esac
done

note=$(cfg_line 4)
case $note in
  [Nn][Oo]*) rule "note file: switched off (zentu.cfg line 4 is \"$note\")" ;;
  *)
    file=$(host_file "$note")
    if [ -n "$file" ]; then
      rule "note file $note = $file"
      show "$file"
    else
      rule "note file $note: not written"
    fi
    ;;
esac

rule "web files in $tmp/www (ZENTU_WEB)"
for f in info ranks fame; do
  for ext in html json; do
    if [ -f "$tmp/www/$f.$ext" ]; then
      echo "file://$tmp/www/$f.$ext ($(wc -c <"$tmp/www/$f.$ext") bytes)"
    else
      echo "$tmp/www/$f.$ext: not written"
    fi
  done
done
if [ -f "$tmp/www/ranks.json" ]; then
  echo "ranks.json, first rows:"
  head -n 4 "$tmp/www/ranks.json"
fi

rule "what the game was started with ($tmp/kdv/standin.rec)"
cat "$tmp/kdv/standin.rec" 2>/dev/null || echo "(the game did not run)"

rule "files"
(cd "$tmp" && find . -type f ! -name zentu.out ! -name zentu.err | sort)
echo
echo "kept: $tmp"
posix_ok=0
[ "$code" -eq 0 ] && [ ! -s "$tmp/zentu.err" ] || posix_ok=1

# The same board with the game as a DOS program, KDV.COM (the DOS stand-in
# STANDIN.COM), played through DOSBox as ZENTU_RUNNER; DOSBox's own output
# goes to ZENTU_RUNNER_LOG. The round copies prepared files NEW.KDV, NEW.TOP
# and NEW.CFG over the standings and settings.
rule "DOS round through DOSBox"
standin_dos=$build/dos/STANDIN.COM
dosbox=$(command -v dosbox || true)
if [ -z "$dosbox" ]; then
  echo "skipped: dosbox is not installed (Debian: apt-get install dosbox), then make demo again"
  exit "$posix_ok"
fi
if [ ! -f "$standin_dos" ]; then
  echo "skipped: $standin_dos is not built (Debian: apt-get install nasm), then make demo again"
  exit "$posix_ok"
fi
dos=$(mktemp -d "${TMPDIR:-/tmp}/zentu-dos-demo.XXXXXX")
dos=$(cd "$dos" && pwd -P)
cp -R "$here/bbs/." "$dos/"
rm -f "$dos/.gitattributes" "$dos/kdv/standin.ctl"
cp "$standin_dos" "$dos/kdv/KDV.COM"
for f in winners.kdv winners.top kdv.cfg; do
  cp "$dos/kdv/$f" "$dos/kdv/NEW.$(printf '%s' "${f#*.}" | tr 'a-z' 'A-Z')"
done
touch -d "@$(($(date +%s) - 7200))" "$dos"/kdv/*.cfg "$dos"/kdv/winners.* 2>/dev/null || true
mkdir "$dos/home"
runner='dosbox -noconsole -c "mount c \"{dir}\"" -c c: -c "{program}{tail}" -c exit'
cd "$dos/node1"
echo "\$ cd $dos/node1"
echo "\$ ZENTU_DRIVES=C=$dos ZENTU_RUNNER='$runner' ZENTU_RUNNER_LOG=$dos/dosbox.log \\"
echo "  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$dos/home zentu 'C:\\KDV\\KDV' /C"
limit=""
command -v timeout >/dev/null 2>&1 && limit="timeout 120"
set +e
ZENTU_DRIVES="C=$dos" ZENTU_RUNNER="$runner" ZENTU_RUNNER_LOG="$dos/dosbox.log" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$dos/home" \
  $limit "$zentu" 'C:\KDV\KDV' /C >"$dos/zentu.out" 2>"$dos/zentu.err" </dev/null
dos_code=$?
set -e
echo "exit code: $dos_code"
rule "standard output"
cat "$dos/zentu.out"
if [ -s "$dos/zentu.err" ]; then
  rule "standard error (should be empty)"
  cat "$dos/zentu.err"
fi
rule "what the DOS game was started with ($dos/kdv/STANDIN.REC)"
if [ -f "$dos/kdv/STANDIN.REC" ]; then tr -d '\r' <"$dos/kdv/STANDIN.REC"; else echo "(the game did not run)"; fi
rule "plain ranks bulletin, rebuilt after the DOS round"
file=$(find "$dos" -ipath "$dos/bull/ranks.txt" -type f | head -n 1)
if [ -n "$file" ]; then show "$file"; else echo "(not written)"; fi
rule "DOSBox's own output ($dos/dosbox.log), first lines"
head -n 5 "$dos/dosbox.log" 2>/dev/null || echo "(none)"
echo
echo "kept: $dos"
dos_ok=0
[ "$dos_code" -eq 0 ] && [ ! -s "$dos/zentu.err" ] && [ -f "$dos/kdv/STANDIN.REC" ] || dos_ok=1

# The same DOS round with a caller on the line: {serial} joins DOSBox's COM1
# to zentu's standard input and output, here a pseudo-terminal driven by a
# scripted caller (serial_caller.py) that waits for the greeting, types a
# line and the stand-in's end key, and sees the echo. SERIAL.CTL puts the
# stand-in in its serial mode: its first byte is the end key, the rest the
# greeting.
rule "DOS round with a caller on DOSBox's serial port"
if ! command -v python3 >/dev/null 2>&1; then
  echo "skipped: python3 is not installed (the scripted caller needs it)"
  [ "$posix_ok" -eq 0 ] && [ "$dos_ok" -eq 0 ]
  exit
fi
rm -f "$dos/kdv/STANDIN.REC"
printf 'qHELLO FROM COM1\r\n' >"$dos/kdv/SERIAL.CTL"
serial_runner='dosbox -conf {serial} -noconsole -c "mount c \"{dir}\"" -c c: -c "{program}{tail}" -c exit'
echo "\$ ZENTU_RUNNER='$serial_runner' ZENTU_LOG=$dos/zentu.log ... zentu 'C:\\KDV\\KDV' /C"
set +e
ZENTU_DRIVES="C=$dos" ZENTU_RUNNER="$serial_runner" ZENTU_RUNNER_LOG="$dos/dosbox.log" \
  ZENTU_LOG="$dos/zentu.log" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$dos/home" \
  python3 "$here/serial_caller.py" 'HELLO FROM COM1\r\n' 'Hello, game!q' "$zentu" 'C:\KDV\KDV' /C
serial_code=$?
set -e
rule "zentu's log of the serial round"
grep ' game: ' "$dos/zentu.log" 2>/dev/null || echo "(none)"
rule "what the DOS game recorded"
if [ -f "$dos/kdv/STANDIN.REC" ]; then tr -d '\r' <"$dos/kdv/STANDIN.REC"; else echo "(the game did not run)"; fi
[ "$posix_ok" -eq 0 ] && [ "$dos_ok" -eq 0 ] && [ "$serial_code" -eq 0 ]
