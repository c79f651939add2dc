#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it on the demo installation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# The game and what it needs: no tests, no benchmarks.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOVA_TESTS=OFF -DQOVA_BENCH=OFF $launcher
cmake --build "$root/build"
if [ -x "$root/build/game/qova" ]; then
  exec "$root/build/game/qova" "$@"
fi
echo "built $root/build/game (the game executable is not built yet)"
