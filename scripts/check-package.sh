#!/bin/sh
# Checks the Debian package that `make package` made in BUILD_DIR: lintian
# finds no error in it, its contents are what the package promises, and the
# zentu it holds (and zentu286, when there) plays the demo round when
# unpacked with dpkg-deb -x into a temporary directory.
# Usage: check-package.sh BUILD_DIR   (BUILD_DIR also holds standin_game)
set -eu

build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

fail() {
  echo "check-package: $*" >&2
  exit 1
}

# The one package of this build.
set -- "$build"/zentu_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  fail "want one zentu_*.deb in $build, found: $*"
fi
deb=$1
echo "package: $deb"
case $(basename "$deb") in
  zentu_[0-9]*.[0-9]*-[0-9]*_*.deb) ;;
  *) fail "$(basename "$deb") is not named zentu_<version>-<revision>_<arch>.deb" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/zentu-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'rm -rf "$work"; exit 130' INT TERM

# lintian: warnings are shown, an error fails the check.
echo "lintian:"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
sed 's/^/  /' "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian reports $(grep -c '^E: ' "$work/lintian.log") error(s)"
fi
echo "lintian: no error ($(grep -c '^W: ' "$work/lintian.log" || true) warnings)"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/zentu usr/share/man/man1/zentu.1.gz usr/share/man/man5/zentu.cfg.5.gz \
  usr/share/man/man7/zentu-sysop.7.gz usr/share/doc/zentu/copyright \
  usr/share/doc/zentu/changelog.Debian.gz usr/share/doc/zentu/NEWS.gz usr/share/doc/zentu/README.md \
  usr/share/doc/zentu/examples/zentu.cfg etc/logrotate.d/zentu \
  usr/share/zentu/standings.schema.json; do
  [ -e "$work/root/$f" ] || fail "$f is not in the package"
done
for page in man1/zentu.1 man5/zentu.cfg.5 man7/zentu-sysop.7; do
  gzip -dc "$work/root/usr/share/man/$page.gz" | cmp -s - "$root/man/${page#*/}" \
    || fail "usr/share/man/$page.gz is not man/${page#*/}"
done
cmp -s "$work/root/usr/share/doc/zentu/copyright" "$root/LICENSE" \
  || fail "usr/share/doc/zentu/copyright is not LICENSE"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 among the dependencies"
cmp -s "$work/root/etc/logrotate.d/zentu" "$root/packaging/logrotate" \
  || fail "etc/logrotate.d/zentu is not packaging/logrotate"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/logrotate.d/zentu \
  || fail "etc/logrotate.d/zentu is not a conffile"
dpkg-deb -f "$deb" Suggests | grep -qw dosbox || fail "dosbox is not suggested"

# Each unpacked binary plays the demo round; it must be linked dynamically.
played=0
for bin in zentu zentu286; do
  exe=$work/root/usr/bin/$bin
  [ -e "$exe" ] || continue
  if ! readelf -d "$exe" | grep -q '(NEEDED)'; then
    fail "usr/bin/$bin is not linked dynamically"
  fi
  mkdir -p "$work/demo-$bin"
  ln -s "$exe" "$work/demo-$bin/zentu"
  ln -s "$build/standin_game" "$work/demo-$bin/standin_game"
  # The DOS round too, when the stand-in was assembled (dosbox decides in the demo).
  if [ -f "$build/dos/STANDIN.COM" ]; then
    ln -s "$build/dos" "$work/demo-$bin/dos"
  fi
  echo "demo round with the unpacked usr/bin/$bin:"
  if ! TMPDIR=$work sh "$root/demo/run-demo.sh" "$work/demo-$bin" >"$work/demo-$bin.log" 2>&1; then
    sed 's/^/  /' "$work/demo-$bin.log"
    fail "the demo round with usr/bin/$bin failed"
  fi
  grep -q '^exit code: 0$' "$work/demo-$bin.log" || fail "usr/bin/$bin did not exit with 0"
  if grep -q ': not written$' "$work/demo-$bin.log"; then
    fail "usr/bin/$bin left a configured output unwritten"
  fi
  grep -q 'Maren Oakes' "$work/demo-$bin.log" || fail "the demo caller is missing from the bulletins"
  echo "  passed"
  played=$((played + 1))
done
[ "$played" -gt 0 ] || fail "no binary in the package"
echo "check-package: passed ($played binaries played the demo round)"
