#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
cc=gcc; cxx=g++
if command -v clang++ >/dev/null; then cc=clang; cxx=clang++; fi
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx -DQOVA_SANITIZE=ON $launcher
cmake --build "$root/build-test"
cd "$root/build-test"
# A bound on every test: a hung one fails with its output instead of
# holding the run until the CI limit.
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
