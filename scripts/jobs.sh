# shellcheck shell=bash
# QOVA_JOBS=N holds the build, the tests and the cover computations to N
# jobs at once (sourced by play.sh and test.sh; the cover step reads it
# from the environment). Unset: the build tools' own choice (every core).
if [ -n "${QOVA_JOBS:-}" ]; then
  case "$QOVA_JOBS" in
    *[!0-9]* | 0*) echo "QOVA_JOBS must be a whole number above 0, not \"$QOVA_JOBS\"" >&2; exit 2 ;;
  esac
  export QOVA_JOBS
  build_jobs=(-j "$QOVA_JOBS")
else
  build_jobs=()
fi
