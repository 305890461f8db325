#!/bin/sh
# make package on an x86 machine whose compiler cannot build a 32-bit
# program (g++-multilib absent, shown by a compiler that refuses -m32):
# it stops naming the missing package and makes no .deb, even as root
# (ZENTU_NO_INSTALL=1 keeps ensure-deps.sh from installing).
# Usage: missing_multilib_test.sh SOURCE_DIR
set -u
src=$1
case $(uname -m) in
  x86_64 | amd64 | i[3-6]86) ;;
  *) echo "skipped: zentu286 is built on x86 only"; exit 77 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the sources, so that a wrong answer cannot touch the tree's builds.
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work" -xf -
cat > "$work/no-multilib-g++" <<'SH'
#!/bin/sh
for a in "$@"; do [ "$a" = -m32 ] && { echo "cannot find -m32 libraries" >&2; exit 1; }; done
exec g++ "$@"
SH
chmod +x "$work/no-multilib-g++"
out=$(cd "$work" && CXX="$work/no-multilib-g++" ZENTU_NO_INSTALL=1 make package 2>&1)
status=$?
fail=0
[ "$status" -ne 0 ] || { echo "make package succeeded without g++-multilib"; fail=1; }
case $out in
  *g++-multilib*) ;;
  *) echo "the missing package is not named"; fail=1 ;;
esac
if ls "$work"/build/package/*.deb >/dev/null 2>&1; then echo "a .deb was made"; fail=1; fi
[ "$fail" -eq 0 ] || { echo "$out"; exit 1; }
echo "make package stops: $(echo "$out" | grep -m1 missing)"
