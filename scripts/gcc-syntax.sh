#!/usr/bin/env bash
# GCC reads every test and benchmark source once, without compiling it, and
# prints what its front end warns of there (an else that could belong to a
# gtest assertion's hidden if, a comparison that wants parentheses, a
# header's class holding a type of an anonymous namespace). The release road
# builds no tests and the test build is clang's, so nothing else shows these
# to GCC; what GCC finds only while optimising is not seen here.
#
#   scripts/gcc-syntax.sh [JOBS]
#
# Configures build-gcc-syntax/ (tests and benchmarks on, the default
# compiler), builds nothing, and exits non-zero when GCC warns or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-${QOVA_JOBS:-$(nproc)}}
build=$root/build-gcc-syntax
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }

# One line per source: its folder, a tab, its compile line read as a
# syntax check. The compile database holds each field on a line of its own,
# JSON-quoted.
commands=$build/syntax-commands.txt
awk '
    /^  "directory": / { dir = $0; sub(/^  "directory": "/, "", dir); sub(/",$/, "", dir) }
    /^  "command": / {
        cmd = $0; sub(/^  "command": "/, "", cmd); sub(/",$/, "", cmd)
        gsub(/\\"/, "\"", cmd); gsub(/\\\\/, "\\", cmd)
    }
    /^  "file": / {
        file = $0; sub(/^  "file": "/, "", file); sub(/",?$/, "", file)
        if (file ~ "^" root "/(tests|bench)/") {
            sub(/ -o [^ ]+ -c /, " -fsyntax-only ", cmd)
            print dir "\t" cmd
        }
    }
' root="$root" "$build/compile_commands.json" > "$commands"
[ -s "$commands" ] || { echo "no test or benchmark sources in $build/compile_commands.json"; exit 1; }

log=$build/syntax.log
status=0
tr '\n' '\0' < "$commands" |
    xargs -0 -P "$jobs" -n 1 sh -c 'cd "${1%%	*}" && eval "${1#*	}"' check > "$log" 2>&1 || status=1
if grep -q 'warning:' "$log"; then
    grep -E ':[0-9]+:[0-9]+: warning:' "$log" | sort -u
    status=1
fi
[ "$status" -eq 0 ] || { echo "FAIL: GCC warns or fails on the tests' or benchmarks' sources ($log)"; tail -n 20 "$log"; }
echo "$(wc -l < "$commands") sources read by GCC"
exit "$status"
