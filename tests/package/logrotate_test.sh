#!/bin/sh
# The shipped /etc/logrotate.d/zentu (packaging/logrotate), run by logrotate
# on a copy whose path names a temporary directory: the log is copied to
# zentu.log.1 and emptied in place, and the next run of zentu appends to the
# same zentu.log again. Skipped (77) without logrotate.
# Usage: logrotate_test.sh SOURCE_DIR ZENTU
set -eu
src=${1:?usage: logrotate_test.sh SOURCE_DIR ZENTU}
zentu=${2:?usage: logrotate_test.sh SOURCE_DIR ZENTU}
command -v logrotate >/dev/null 2>&1 || { echo "skipped: no logrotate"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zentu-logrotate.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "logrotate_test: $*" >&2
  exit 1
}

mkdir "$work/log" "$work/node"
grep -q '^/var/log/zentu/\*\.log {$' "$src/packaging/logrotate" || fail "the rules name no /var/log/zentu/*.log"
sed "s|^/var/log/zentu/|$work/log/|" "$src/packaging/logrotate" >"$work/rules"
(cd "$work/node" && ZENTU_LOG=$work/log/zentu.log ZENTU_LINGER=0 "$zentu" >/dev/null) && fail "a usage run exited 0"
[ -s "$work/log/zentu.log" ] || fail "the first run wrote no log"
first=$(cat "$work/log/zentu.log")
logrotate -f -s "$work/state" "$work/rules" || fail "logrotate failed on the rules"
[ "$(cat "$work/log/zentu.log.1")" = "$first" ] || fail "zentu.log.1 is not the log before"
[ ! -s "$work/log/zentu.log" ] || fail "zentu.log was not emptied in place"
(cd "$work/node" && ZENTU_LOG=$work/log/zentu.log ZENTU_LINGER=0 "$zentu" >/dev/null) || true
grep -q 'exit: code 1$' "$work/log/zentu.log" || fail "the next run did not append to zentu.log"
echo "passed"
