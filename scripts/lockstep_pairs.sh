#!/bin/sh
# Runs a scripted battle as host and client in two processes, PAIRS times,
# and compares the two machines' hash lines to the end of each run: a battle
# that ends must end at the same tick on both, with the same score.
#
#   scripts/lockstep_pairs.sh QOVA_BATTLE SCRIPT [PAIRS] [TICKS] [PORT]
#
# QOVA_BATTLE is the tool (build-test/tools/qova-battle/qova-battle). Prints
# one line per pair and "N of M pairs agree, D differ, F failed" (a failed
# pair's first sanitizer report or tool error is shown); exits 1 when a pair
# differs or a side fails. With KEEP=FOLDER the outputs of differing pairs
# are kept there; EVERY=K prints the hash every K ticks (10); INSTALL=DIR
# plays on that installation.
set -u
tool=${1:?the qova-battle tool}
script=${2:?the battle script}
pairs=${3:-20}
ticks=${4:-1200}
port=${5:-$((20000 + $$ % 20000))}
every=${EVERY:-10}
install=${INSTALL:+--install $INSTALL}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

agree=0
differ=0
failed=0
i=1
while [ "$i" -le "$pairs" ]; do
    p=$((port + i))
    rm -f "$work/host.status"
    # The host's status, once it has exited, in a file: a pid may be taken
    # for alive until the shell reaps it.
    {
        "$tool" run "$script" --ticks "$ticks" --hash-every "$every" $install --host "$p" >"$work/host" 2>&1
        echo $? >"$work/host.status"
    } &
    host=$!
    # The host may take a while to listen: a join that finds nobody ends at
    # once and is tried again, while the host runs (one that could not
    # listen has exited and will never answer).
    tries=0
    while :; do
        sleep 0.3
        if [ -e "$work/host.status" ]; then
            echo "qova-battle: the host exited before the join" >"$work/join"
            join_status=1
            break
        fi
        "$tool" run "$script" --ticks "$ticks" --hash-every "$every" $install --join "127.0.0.1:$p" >"$work/join" 2>&1
        join_status=$?
        tries=$((tries + 1))
        grep -q '^qova-battle: cannot join' "$work/join" && [ "$tries" -lt 40 ] || break
    done
    wait "$host"
    host_status=$(cat "$work/host.status" 2>/dev/null || echo 1)
    grep '^tick .* hash \|^tick .* battle ended$\|^end tick ' "$work/host" >"$work/host.hash"
    grep '^tick .* hash \|^tick .* battle ended$\|^end tick ' "$work/join" >"$work/join.hash"
    lines=$(grep -c ' hash ' "$work/host.hash")
    last=$(grep ' hash ' "$work/host.hash" | tail -n 1)
    if [ "$host_status" -ne 0 ] || [ "$join_status" -ne 0 ]; then
        failed=$((failed + 1))
        echo "pair $i: failed (host $host_status, join $join_status): $(grep -h -m 1 'runtime error\|qova-battle:' "$work/host" "$work/join" | head -n 1)"
    elif [ "${last#"tick $ticks hash "}" = "$last" ] && ! grep -q ' battle ended$' "$work/host.hash"; then
        # Neither the ticks run out nor the battle ended: the run broke off.
        failed=$((failed + 1))
        echo "pair $i: stopped at \"$last\" before tick $ticks with no end"
    elif cmp -s "$work/host.hash" "$work/join.hash"; then
        agree=$((agree + 1))
        echo "pair $i: $lines hash lines agree, last $(tail -n 1 "$work/host.hash")"
    else
        differ=$((differ + 1))
        first=$(diff "$work/host.hash" "$work/join.hash" | sed -n 2p)
        echo "pair $i: differ from $first"
        if [ -n "${KEEP:-}" ]; then
            cp "$work/host" "$KEEP/pair$i.host"
            cp "$work/join" "$KEEP/pair$i.join"
        fi
    fi
    i=$((i + 1))
done
echo "$agree of $pairs pairs agree, $differ differ, $failed failed"
[ "$agree" -eq "$pairs" ]
