#!/bin/sh
# Installs what the build and the tests need and are missing, with apt-get
# when run as root; otherwise prints the apt-get line to run and fails.
# Usage: ensure-deps.sh [test|demo]
set -eu
what=${1:-test}
missing=""

have_cmd() { command -v "$1" >/dev/null 2>&1; }
need() { missing="$missing $1"; }

have_cmd cmake || need cmake
have_cmd g++ || need g++
have_cmd make || need make
have_cmd python3 || need python3
if [ "$what" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || need libgtest-dev
  if ! printf 'int main(){}\n' | g++ -m32 -x c++ - -o /dev/null >/dev/null 2>&1; then
    need g++-multilib
  fi
  have_cmd clang++ || need clang
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 \
    || need libclang-rt-dev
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
