#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it on the demo
# installation. With --build-only it stops once the game is built (CI and
# packagers take the same road); other arguments go to the game.
# QOVA_JOBS=N holds the build to N jobs on N processors (scripts/jobs.sh);
# the game itself runs free.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = --build-only ]; then build_only=1; shift; fi
. "$root/scripts/jobs.sh"
"$root/scripts/install-deps.sh"
launcher=""
if command -v ccache >/dev/null; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  # A second clone of the tree finds the first one's objects.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
# The game and what it needs: no tests, no benchmarks.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOVA_TESTS=OFF -DQOVA_BENCH=OFF $launcher
"${on_held_cpus[@]}" cmake --build "$root/build" "${build_jobs[@]}"
if [ "$build_only" = 1 ]; then
  echo "built $root/build/game/qova"
  exit 0
fi
exec "$root/build/game/qova" "$@"
