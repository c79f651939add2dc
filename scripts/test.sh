#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
# QOVA_JOBS=N holds the build and the tests to N jobs on N processors
# (scripts/jobs.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/jobs.sh"
"$root/scripts/install-deps.sh"
launcher=""
if command -v ccache >/dev/null; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  # A second clone of the tree finds the first one's objects.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cc=gcc; cxx=g++
if command -v clang++ >/dev/null; then cc=clang; cxx=clang++; fi
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx -DQOVA_SANITIZE=ON $launcher
"${on_held_cpus[@]}" cmake --build "$root/build-test" "${build_jobs[@]}"
cd "$root/build-test"
# The programs that draw nothing run whole, one process each (label
# "whole", tests/CMakeLists.txt), not again test by test (label "single").
[ $# -gt 0 ] || set -- -LE "^single$"
# A bound on every test: a hung one fails with its output instead of
# holding the run until the CI limit.
status=0
"${on_held_cpus[@]}" ctest --output-on-failure --timeout 900 -j "${QOVA_JOBS:-$(nproc)}" "$@" || status=$?
# The failures' own lines once more, last: a log read from its end shows
# why each test failed, not only which.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTestsFailed.log ]; then
  echo "Why they failed:"
  while IFS=: read -r _ name; do
    echo "== $name"
    awk -v t="$name" '
      $0 ~ ("^[0-9]+/[0-9]+ Testing: ") && substr($0, index($0, "Testing: ") + 9) == t { on = 1; next }
      on && index($0, "\"" t "\" end time:") == 1 { exit }
      on && /Failure|Expected|Actual|Which is|Value of|rror|what\(\)|terminate|Timeout|SUMMARY|\[  FAILED  \]/ { print "  " $0; if (++n >= 12) exit }
    ' Testing/Temporary/LastTest.log
  done < Testing/Temporary/LastTestsFailed.log
fi
exit "$status"
