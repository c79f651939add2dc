# shellcheck shell=bash
# QOVA_JOBS=N holds the build, the tests and the cover computations to N
# jobs at once (sourced by play.sh and test.sh; the cover step reads it
# from the environment). Unset: the build tools' own choice (every core).
#
# Jobs are counted in whole cores, yet N jobs of one core each come to a
# little more (a test's own thread beside its sanitizer's and CTest's
# upkeep, ninja beside its compilers: four one-core tests took 4.1 cores),
# so the commands in "${on_held_cpus[@]}" also run on N of the processors
# this shell may use, never beside them.
build_jobs=()
on_held_cpus=()
if [ -n "${QOVA_JOBS:-}" ]; then
  case "$QOVA_JOBS" in
    *[!0-9]* | 0*) echo "QOVA_JOBS must be a whole number above 0, not \"$QOVA_JOBS\"" >&2; exit 2 ;;
  esac
  export QOVA_JOBS
  build_jobs=(-j "$QOVA_JOBS")
  if command -v taskset >/dev/null; then
    allowed=()
    IFS=, read -ra ranges <<< "$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
    for r in "${ranges[@]}"; do
      for ((c = ${r%-*}; c <= ${r#*-}; c++)); do allowed+=("$c"); done
    done
    if [ "${#allowed[@]}" -gt "$QOVA_JOBS" ]; then
      on_held_cpus=(taskset -c "$(IFS=,; echo "${allowed[*]:0:$QOVA_JOBS}")")
    fi
  fi
fi
