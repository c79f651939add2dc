#!/usr/bin/env bash
# The play-through's answer to the leak checker failing in its own tracer at
# a game's exit: a game alone is played once more; a network game is not
# (its partner has gone on), and it stands only when it had shut down.
set -u
runner=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/game"
# A game that counts its starts and whose every exit is the checker's failure.
cat > "$tmp/game/qova" <<'GAME'
#!/usr/bin/env bash
echo start >> "$FAKE_STARTS"
[ -n "${FAKE_SHUTDOWN:-}" ] && echo "trace: shutdown 16 DestroyMainWindow"
echo "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0"
echo "==1==LeakSanitizer has encountered a fatal error."
exit 1
GAME
chmod +x "$tmp/game/qova"
# part NAME BODY: a part folder whose play_part is BODY.
part() {
  mkdir -p "$tmp/parts/$1"
  printf 'play_part() {\n%s\n}\n' "$2" > "$tmp/parts/$1/part.sh"
}
starts() { echo "s=$tmp/$1; [ \"\$(wc -l < \$s)\" = $2 ] || fail \"started \$(wc -l < \$s) times\""; }
part alone "play_start a - 10 '' FAKE_STARTS=$tmp/alone FAKE_SHUTDOWN=1
  play_wait a; expect_status a 1; $(starts alone 2)"
part paired "play_start a - 10 '' QOVA_NET_PORT=20001 FAKE_STARTS=$tmp/paired FAKE_SHUTDOWN=1
  play_wait a; expect_status a 0; $(starts paired 1)"
part paired_cut_short "play_start a - 10 '' QOVA_NET_PORT=20002 FAKE_STARTS=$tmp/cut
  play_wait a; expect_status a 1; $(starts cut 1)"
out=$("$runner" --game "$tmp/game" --work "$tmp/work" --shots "$tmp/shots" \
  "$tmp/parts/alone" "$tmp/parts/paired" "$tmp/parts/paired_cut_short" 2>&1)
echo "$out"
for p in alone paired paired_cut_short; do
  grep -qx "PASS $p" <<< "$out" || { echo "FAIL: part $p"; exit 1; }
done
