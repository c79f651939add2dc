#!/usr/bin/env bash
# Computer against computer on the demo battles, windowless: for each demo
# script (tests/data/battles/demo) and each seed 1 to N, the battle is
# recorded, run again and replayed from its log, with both sides played by
# the computer. Every difference is reported:
#   - the hash lines, results and casualties of the second run or of the
#     replay differ from the recorded run's;
#   - the replay's own log (the orders it issued, recorded) is not the
#     recorded log byte for byte;
#   - the battle does not end, or ends (its "battle over") after its time
#     limit;
#   - the result levels do not agree with the scores: a beaten side
#     (surrender or no fighting unit left) gives 0 and 4; else both stay
#     -1 when neither score is above 0, otherwise the lower score over the
#     higher gives 4 and 0 under a half, 3 and 1 under the draw ratio, 2
#     and 2 from it on (equal scores draw);
#   - a run logs "Unable to open", "File not found" or "Could not create
#     segment".
# Prints one line per battle (its end and its time) and exits non-zero on
# any difference.
#
#   scripts/soak.sh N [TOOL] [INSTALL] [TIME_LIMIT_MS]
#
# TOOL is qova-battle (default: the test build's), INSTALL the installation
# folder (default: the tool's own), TIME_LIMIT_MS replaces the scripts'
# time limit (a short run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:?usage: scripts/soak.sh N [TOOL] [INSTALL] [TIME_LIMIT_MS]}
tool=${2:-$root/build-test/tools/qova-battle/qova-battle}
install=${3:-}
limit=${4:-}
options=(--ticks 100000 --hash-every 500)
[ -n "$install" ] && options+=(--install "$install")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

report() {
    echo "DIFFERENCE $1"
    failures=$((failures + 1))
}

# The lines two runs of one battle must share.
outcome() { grep -E '^(tick |end |side )' "$1" || true; }

# The end line's check; prints nothing when it holds.
check_end() {
    local out=$1 ms=$2 time_limit=$3 deployment=$4
    local end over
    end=$(grep -E '^end tick ' "$out" || true)
    over=$(grep -E '^tick [0-9]+ battle over$' "$out" | head -1 || true)
    if [ -z "$end" ]; then
        echo "the battle did not end"
        return
    fi
    if [ -n "$over" ] && [ "$time_limit" -ge 0 ]; then
        local t=${over#tick } begun base=0
        t=${t%% *}
        # The run's ticks count deployment too. A battle opened in
        # deployment starts with the start event, whose phase change runs
        # with the next frame, ten turns on, and sets the game clock back to
        # 0: from there the clock reads (t - begun - 9) turns at tick t.
        # Without deployment the clock runs from the run's start.
        if [ "$deployment" = 1 ]; then
            begun=$(grep -m1 -E '^tick [0-9]+ .* The battle has begun!$' "$out" || true)
            begun=${begun#tick }
            begun=${begun%% *}
            [ -n "$begun" ] || { echo "the battle never began"; return; }
            base=$((begun + 9))
        fi
        # The first tick whose clock reaches the limit ends it: the tick
        # before it read less than the limit.
        [ $(((t - base - 1) * ms)) -lt "$time_limit" ] || echo "over at tick $t, after the limit of $time_limit ms"
    fi
    echo "$end" | awk '{
        reason = $5; s0 = $7; s1 = $8; l0 = $10; l1 = $11
        if (reason == "surrender" || reason == "side_defeated") {
            if (!((l0 == 0 && l1 == 4) || (l0 == 4 && l1 == 0))) print "a beaten side without levels 0 and 4: " $0
        } else if (s0 <= 0 && s1 <= 0) {
            if (l0 != -1 || l1 != -1) print "levels without a score above 0: " $0
        } else {
            # The lower score over the higher: under a half a major victory,
            # under the draw ratio (0.9 in single precision) a minor one.
            hi = s0 > s1 ? s0 : s1; lo = s0 > s1 ? s1 : s0
            r = lo / hi; won = r < 0.5 ? 4 : (r < 0.8999999762 ? 3 : 2)
            if (s0 >= s1 ? (l0 != won || l1 != 4 - won) : (l1 != won || l0 != 4 - won))
                print "levels that do not agree with the scores: " $0
        }
    }'
}

for demo in "$root"/tests/data/battles/demo/*.txt; do
    name=$(basename "$demo" .txt)
    for seed in $(seq 1 "$n"); do
        id="$name seed $seed"
        script=$work/$name-$seed.txt
        sed -e "s/^SEED = .*/SEED = $seed/" -e 's/^ORDERS = /COMPUTER = "0 1"\nORDERS = /' "$demo" > "$script"
        [ -n "$limit" ] && sed -i -e "s/^TIME_LIMIT = .*/TIME_LIMIT = $limit/" "$script"
        ms=$(sed -n 's/^MS_PER_TURN = \([0-9]*\).*/\1/p' "$script")
        time_limit=$(sed -n 's/^TIME_LIMIT = \(-\{0,1\}[0-9]*\).*/\1/p' "$script")
        deployment=0
        grep -qE '^START_TURN = [0-9]+' "$script" && deployment=1
        log=$work/$name-$seed.rpl
        start=$(date +%s)
        ok=1
        for run in record run replay; do
            files=("$script")
            [ "$run" != run ] && files+=("$log")
            [ "$run" = replay ] && files+=(--log "$work/replayed.rpl")
            if ! "$tool" "$run" "${files[@]}" "${options[@]}" > "$work/$run.out" 2> "$work/$run.err"; then
                report "$id: $run failed: $(tail -1 "$work/$run.out")"
                ok=0
                break
            fi
            if grep -qE 'Unable to open|File not found|Could not create segment' "$work/$run.err"; then
                report "$id: $run logged: $(grep -m1 -E 'Unable to open|File not found|Could not create segment' "$work/$run.err")"
            fi
        done
        [ "$ok" = 1 ] || continue
        for run in run replay; do
            if ! diff <(outcome "$work/record.out") <(outcome "$work/$run.out") > "$work/diff"; then
                report "$id: the $run differs from the recording: $(grep -m1 -E '^[<>]' "$work/diff")"
            fi
        done
        cmp -s "$log" "$work/replayed.rpl" || report "$id: the replay's own log differs from the recorded one"
        fault=$(check_end "$work/record.out" "$ms" "$time_limit" "$deployment")
        [ -z "$fault" ] || report "$id: $fault"
        echo "$id: $(grep -E '^end tick ' "$work/record.out" || echo 'no end'), $(($(date +%s) - start)) s"
    done
done
if [ "$failures" -gt 0 ]; then
    echo "$failures differences"
    exit 1
fi
echo "no difference"
