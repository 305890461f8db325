#!/bin/sh
# Installs what the build and the tests need and are missing, with apt-get
# when run as root; otherwise (or with ZENTU_NO_INSTALL=1) prints the apt-get
# line to run and fails. The C++ compiler probed is $CXX (default g++).
# Usage: ensure-deps.sh [test|demo|package|format|windows]
#   demo     cmake, g++, make, python3
#   package  and dpkg-dev, fakeroot, lintian (make package, make package-check),
#            and on x86 g++-multilib: the package holds zentu286
#   format   clang-format: clang-format-14 where it is installed, else the
#            system's clang-format (Debian 12's is 14, Debian 13's is 19,
#            which formats the tree the same) (make format-check)
#   test     all of the above but clang-format, and GoogleTest, clang with
#            its fuzzer runtime, xfsprogs and e2fsprogs (the power-cut test),
#            acl (setfacl, for the access-ACL cases)
#            logrotate (the shipped rotation), python3-html5lib and
#            chromium (the web pages read as a browser reads them)
#            and, on x86, g++-multilib for zentu286, and what windows needs
#   windows  the mingw-w64 cross compilers (posix threads), GoogleTest's
#            sources, wine (wine32 needs the i386 architecture, added first)
#            and the locale sources (locales)
set -eu
what=${1:-test}
missing=""

have_cmd() { command -v "$1" >/dev/null 2>&1; }
need() { missing="$missing $1"; }

on_x86() {
  case $(uname -m) in
    x86_64 | amd64 | i[3-6]86) return 0 ;;
    *) return 1 ;;
  esac
}

need_package_tools() {
  have_cmd dpkg-shlibdeps || need dpkg-dev
  have_cmd fakeroot || need fakeroot
  have_cmd lintian || need lintian
}

if [ "$what" = format ]; then
  have_cmd clang-format-14 || have_cmd clang-format || need clang-format
else
  have_cmd cmake || need cmake
  have_cmd g++ || need g++
  have_cmd make || need make
  have_cmd python3 || need python3
fi
# zentu286: the compiler builds and links a 32-bit program (statically for
# our own builds, dynamically for the package).
need_multilib() {
  on_x86 || return 0
  printf 'int main(){}\n' | ${CXX:-g++} -m32 "$@" -x c++ - -o /dev/null >/dev/null 2>&1 \
    || need g++-multilib
}

if [ "$what" = package ]; then
  need_package_tools
  need_multilib
fi
if [ "$what" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || need libgtest-dev
  need_multilib -static
  have_cmd clang++ || need clang
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 \
    || need libclang-rt-dev
  need_package_tools
  # The DOS stand-in and the runs through an emulator.
  have_cmd nasm || need nasm
  have_cmd dosbox || need dosbox
  # The power cut on a loop-mounted ext4 image (the shutdown ioctl).
  have_cmd xfs_io || need xfsprogs
  have_cmd mkfs.ext4 || need e2fsprogs
  # Files given access and default ACLs (setfacl).
  have_cmd setfacl || need acl
  # The shipped log rotation (ctest -R check.logrotate).
  have_cmd logrotate || need logrotate
  # The web pages: parsed by html5lib (Debian's, which the tests also find
  # from another python3 of the same version) and rendered by chromium.
  [ -f /usr/lib/python3/dist-packages/html5lib/__init__.py ] || need python3-html5lib
  have_cmd chromium || need chromium
fi

foreign_i386=""
if [ "$what" = windows ] || [ "$what" = test ]; then
  have_cmd x86_64-w64-mingw32-g++-posix || need g++-mingw-w64-x86-64-posix
  have_cmd i686-w64-mingw32-g++-posix || need g++-mingw-w64-i686-posix
  [ -f /usr/src/googletest/CMakeLists.txt ] || need googletest
  have_cmd wine || need wine
  [ -x /usr/lib/wine/wine64 ] || need wine64
  # The locale sources for a ja_JP.UTF-8 locale made by a test (LOCPATH):
  # wine then gives a program the ANSI code page 932.
  [ -f /usr/share/i18n/locales/ja_JP ] || need locales
  if [ ! -x /usr/lib/wine/wine ]; then
    need wine32:i386
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 || foreign_i386=yes
  fi
fi

[ -z "$missing" ] && exit 0
line="apt-get install -y$missing"
if [ "$(id -u)" -eq 0 ] && have_cmd apt-get && [ "${ZENTU_NO_INSTALL:-}" != 1 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  [ -z "$foreign_i386" ] || dpkg --add-architecture i386
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
  exit 0
fi
echo "missing:$missing"
if [ -n "$foreign_i386" ]; then
  echo "run as root: dpkg --add-architecture i386 && apt-get update && $line"
else
  echo "run as root: apt-get update && $line"
fi
exit 1
