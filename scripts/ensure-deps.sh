#!/bin/sh
# Installs what the build and the tests need and are missing, with apt-get
# when run as root; otherwise prints the apt-get line to run and fails.
# Usage: ensure-deps.sh [test|demo|package|format]
#   demo     cmake, g++, make, python3
#   package  and dpkg-dev, fakeroot, lintian (make package, make package-check)
#   format   clang-format-14 (make format-check)
#   test     all of the above but clang-format-14, and GoogleTest, clang with
#            its fuzzer runtime and, on x86, g++-multilib for zentu286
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
  have_cmd clang-format-14 || need clang-format-14
else
  have_cmd cmake || need cmake
  have_cmd g++ || need g++
  have_cmd make || need make
  have_cmd python3 || need python3
fi
if [ "$what" = package ]; then
  need_package_tools
fi
if [ "$what" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || need libgtest-dev
  if on_x86 && ! printf 'int main(){}\n' | g++ -m32 -static -x c++ - -o /dev/null >/dev/null 2>&1; then
    need g++-multilib
  fi
  have_cmd clang++ || need clang
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 \
    || need libclang-rt-dev
  need_package_tools
  # The DOS stand-in and the runs through an emulator.
  have_cmd nasm || need nasm
  have_cmd dosbox || need dosbox
fi

[ -z "$missing" ] && exit 0
line="apt-get install -y$missing"
if [ "$(id -u)" -eq 0 ] && have_cmd apt-get; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
  exit 0
fi
echo "missing:$missing"
echo "run as root: apt-get update && $line"
exit 1
