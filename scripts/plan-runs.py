#!/usr/bin/env python3
"""Plan runs: the player's plans of the demo battles played at several seeds.

    scripts/plan-runs.py QOVA_BATTLE PLAN... [--seeds 1-5] [--jobs 3]
        [--ticks 13700] [--install DIR] [--keep DIR]

Each PLAN is a qova-battle script playing a demo battle (a file, or a
folder whose *.txt files are taken, such as tests/data/battles/demo/plans/
crossroads/; tests/data/battles/demo/NAME.txt, which gives no order, is
the idle player); every one is played at every seed with
`qova-battle run --trace` to fifteen minutes of battle, the script's seed
replaced; --keep DIR keeps each run's script and its output (less the
turn lines) there. One line a run: its end (tick, reason), both sides' result
levels (0 major defeat to 4 major victory), the men each side lost
(incapacitated or dead), the vehicles knocked out or destroyed, and the
tick of the first decision: the first "captured all victory locations!"
message (the countdown to the end starts) or,
where a side was beaten or surrendered, the end. Then per battle the
player's wins (level 3-4), draws and losses (0-1), and the runs decided
before tick 2,400.

With --fire-orders, each fire order a group took (either side's: fire at
a point, smoke, fire on a group) is followed from the trace: the ticks
from the order to its group's first round, or to its end and why, or
"held" where it did neither by the run's end; an attack on a group whose
target left play, the ticks from then to the order's end; and each
vehicle immobilised while it held its player's move, the ticks to the
move's end, why, and whether its player was told. For each attack on a
group, the hits its target landed on the ordered group while the order
held, and the longest the group then held fire: from such a hit to its
next round, or to the order's end. Orders and vehicles
that took longer than --within ticks (default 1,050: 70 s) are listed,
then a table per battle and kind, and the attacks whose group held fire
over --silent ticks (default 300: 20 s) after its target hit it. --orders
lists every fire order.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import tempfile

END = re.compile(r"^end tick (\d+) reason (\S+) score (-?\d+) (-?\d+) level (-?\d+) (-?\d+)")
SIDE = re.compile(r"^side (\d) units fit \d+ wounded \d+ incapacitated (\d+) dead (\d+) vehicles knocked out (\d+) "
                  r"destroyed (\d+)")
COUNTDOWN = re.compile(r"^tick (\d+) message .* captured all victory locations!")
TICK = re.compile(r"^tick (\d+) ")
GIVEN = re.compile(r"^trace order given tick (\d+) group (\d+) player (\d+) class (\w+) mode (-?\d+) append \d+ "
                   r"target (-?\d+) at \S+ \S+ taken (\d)")
ORDER_END = re.compile(r"^trace order end tick (\d+) group (\d+) kind (\d+) .*: (.*)$")
SHOT = re.compile(r"^trace shot tick (\d+) unit \d+ group (\d+) ")
HIT = re.compile(r"^trace (?:vehicle )?hit tick (\d+) unit \d+ group (\d+) .*? by \w+ .*?unit -?\d+ group (\d+) side")
OUT = re.compile(r"^trace group out tick (\d+) group (\d+) ")
IMMOBILISED = re.compile(r"^trace vehicle hit tick (\d+) unit \d+ group (\d+) .* result 9 ")
TOLD = re.compile(r"^trace message tick (\d+) group (\d+) .* is immobilized\.$")
KINDS = {6: "smoke", 7: "group", 8: "point"}


def fire_kind(cls, mode):
    if cls == "attack_location":
        return 8 if mode == 0 else 6 if mode == 1 else None
    if cls == "attack_group":
        return 7 if mode == 0 else 6 if mode == 1 else None
    return None


class FireOrders:
    """The fire orders and immobilised vehicles of one run, from its trace."""

    def __init__(self):
        self.orders = []      # every fire order a group took
        self.open = {}        # group: its fire order still held
        self.moves = {}       # group: tick of its player's move still held
        self.vehicles = []    # immobilised while holding a move
        self.pending = {}     # group: its immobilised vehicle awaiting its move's end
        self.last = 0

    def line(self, line):
        m = SHOT.match(line)
        if m:
            o = self.open.get(int(m.group(2)))
            if o:
                if o["fired"] is None:
                    o["fired"] = int(m.group(1))
                o["shots"].append(int(m.group(1)))
            return
        m = HIT.match(line)
        if m:
            o = self.open.get(int(m.group(2)))
            if o and o["kind"] == 7 and o["target"] == int(m.group(3)):
                o["hits"].append(int(m.group(1)))
            return
        m = GIVEN.match(line)
        if m:
            tick, group, cls, mode, taken = int(m.group(1)), int(m.group(2)), m.group(4), int(m.group(5)), m.group(7)
            if taken != "1":
                return
            self.close(group, tick, "replaced")
            self.moves.pop(group, None)
            kind = fire_kind(cls, mode)
            if kind is not None:
                o = {"tick": tick, "group": group, "player": int(m.group(3)), "kind": kind,
                     "target": int(m.group(6)) if kind == 7 else -1, "fired": None, "end": None, "why": None,
                     "target_out": None, "shots": [], "hits": []}
                self.orders.append(o)
                self.open[group] = o
            elif cls == "move" and mode in (0, 1, 2):
                self.moves[group] = int(m.group(3))
            return
        m = ORDER_END.match(line)
        if m:
            tick, group, kind, why = int(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)
            if kind in KINDS:
                self.close(group, tick, why)
            elif kind <= 2:
                self.moves.pop(group, None)
                v = self.pending.pop(group, None)
                if v:
                    v["end"], v["why"] = tick, why
            return
        m = OUT.match(line)
        if m:
            tick, group = int(m.group(1)), int(m.group(2))
            for o in self.open.values():
                if o["kind"] == 7 and o["target"] == group and o["target_out"] is None:
                    o["target_out"] = tick
            return
        m = IMMOBILISED.match(line)
        if m:
            tick, group = int(m.group(1)), int(m.group(2))
            if group in self.moves and group not in self.pending and not any(
                    v["group"] == group for v in self.vehicles):
                v = {"group": group, "tick": tick, "end": None, "why": None, "told": False,
                     "player": self.moves[group]}
                self.vehicles.append(v)
                self.pending[group] = v
            return
        m = TOLD.match(line)
        if m:
            for v in self.vehicles:
                if v["group"] == int(m.group(2)):
                    v["told"] = True
            return
        m = TICK.match(line)
        if m:
            self.last = int(m.group(1))

    def close(self, group, tick, why):
        o = self.open.pop(group, None)
        if o:
            o["end"], o["why"] = tick, why


def judge(o, within, last):
    """The order's outcome and the ticks it took, and whether it took too long."""
    fired = o["fired"] is not None and (o["end"] is None or o["fired"] <= o["end"])
    if fired:
        outcome, took = "fired", o["fired"] - o["tick"]
    elif o["end"] is not None:
        outcome, took = "ended " + o["why"], o["end"] - o["tick"]
    else:
        outcome, took = "held", last - o["tick"]
    late = took > within
    gone = None
    if o["target_out"] is not None:
        gone = (o["end"] if o["end"] is not None else last) - o["target_out"]
        late = late or gone > within
    return outcome, took, gone, late


def held_under_fire(o, last):
    """The target's hits on the ordered group while the order held, and the
    longest the group then held fire: from a hit to its next round, or to
    the order's end."""
    end = o["end"] if o["end"] is not None else last
    worst = 0
    for h in o["hits"]:
        after = [t for t in o["shots"] if t >= h]
        worst = max(worst, (after[0] if after else end) - h)
    return len(o["hits"]), worst


def seeds(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out += list(range(int(a), int(b or a) + 1))
    return out


def plans(paths):
    for p in paths:
        if os.path.isdir(p):
            for f in sorted(os.listdir(p)):
                if f.endswith(".txt"):
                    yield os.path.join(p, f)
        else:
            yield p


def play(tool, install, folder, ticks, plan, seed, fire=False, keep=False):
    with open(plan) as f:
        text = re.sub(r"(?m)^SEED = \d+$", "SEED = %d" % seed, f.read())
    battle = re.search(r'BATTLE_FILE = "game\\battles\\(\w+)\.btl"', text).group(1)
    name = os.path.splitext(os.path.basename(plan))[0]
    name = "idle" if name == battle else name
    path = os.path.join(folder, "%s-%s-%d.txt" % (battle, name, seed))
    with open(path, "w") as f:
        f.write(text)
    args = [tool, "run", path, "--trace", "--ticks", str(ticks), "--hash-every", "100000"]
    if install:
        args += ["--install", install]
    row = {"battle": battle, "plan": name, "seed": seed, "end": None, "reason": "none", "levels": (-1, -1),
           "lost": [0, 0], "vehicles": [0, 0], "decided": None, "last": 0}
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    orders = row["fire"] = FireOrders() if fire else None
    kept = open(path[:-4] + ".out", "w") if keep else None
    for line in proc.stdout:
        if line.startswith("trace turn"):
            continue
        if kept:
            kept.write(line)
        if orders:
            orders.line(line)
        if line.startswith("trace shot"):
            continue
        m = END.match(line)
        if m:
            row["end"], row["reason"] = int(m.group(1)), m.group(2)
            row["levels"] = (int(m.group(5)), int(m.group(6)))
            continue
        m = SIDE.match(line)
        if m:
            s = int(m.group(1))
            row["lost"][s] = int(m.group(2)) + int(m.group(3))
            row["vehicles"][s] = int(m.group(4)) + int(m.group(5))
            continue
        m = COUNTDOWN.match(line)
        if m and row["decided"] is None:
            row["decided"] = int(m.group(1))
        m = TICK.match(line)
        if m:
            row["last"] = int(m.group(1))
    proc.wait()
    if kept:
        kept.close()
    if row["end"] is None:
        row["end"] = row["last"]
    if orders:
        orders.last = max(orders.last, row["end"])
    if row["decided"] is None and row["reason"] in ("side_defeated", "surrender"):
        row["decided"] = row["end"]
    return row


def main():
    p = argparse.ArgumentParser()
    p.add_argument("tool")
    p.add_argument("plans", nargs="+")
    p.add_argument("--seeds", default="1-5")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--ticks", type=int, default=13700)
    p.add_argument("--install")
    p.add_argument("--keep")
    p.add_argument("--fire-orders", action="store_true")
    p.add_argument("--orders", action="store_true")
    p.add_argument("--within", type=int, default=1050)
    p.add_argument("--silent", type=int, default=300)
    a = p.parse_args()
    folder = a.keep or tempfile.mkdtemp(prefix="plan-runs-")
    os.makedirs(folder, exist_ok=True)
    jobs = [(plan, s) for plan in plans(a.plans) for s in seeds(a.seeds)]
    per = collections.OrderedDict()
    runs = []
    print("| battle | plan | seed | end | reason | levels | men lost US GE | vehicles lost | decided |")
    print("|---|---|---|---|---|---|---|---|---|")
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for r in pool.map(lambda j: play(a.tool, a.install, folder, a.ticks, *j, fire=a.fire_orders, keep=bool(a.keep)), jobs):
            print("| %s | %s | %d | %d | %s | %d %d | %d %d | %d %d | %s |" % (
                r["battle"], r["plan"], r["seed"], r["end"], r["reason"], r["levels"][0], r["levels"][1],
                r["lost"][0], r["lost"][1], r["vehicles"][0], r["vehicles"][1],
                "-" if r["decided"] is None else r["decided"]), flush=True)
            if a.fire_orders:
                runs.append(r)
            c = per.setdefault(r["battle"], collections.Counter())
            idle = r["plan"] == "idle"
            lv = r["levels"][0]
            key = "idle " if idle else ""
            c[key + ("won" if lv >= 3 else "lost" if 0 <= lv <= 1 else "drawn")] += 1
            if r["decided"] is not None and r["decided"] < 2400:
                c[key + "early"] += 1
    print("\n| battle | won | drawn | lost | decided < 2400 | idle won | idle drawn | idle lost | idle early |")
    print("|---|---|---|---|---|---|---|---|---|")
    for b, c in per.items():
        print("| %s | %s |" % (b, " | ".join(str(c[k]) for k in ("won", "drawn", "lost", "early", "idle won",
                                                                    "idle drawn", "idle lost", "idle early"))))

    if a.fire_orders:
        fire_table(runs, a.within, a.orders, a.silent)


def fire_table(runs, within, every, silent=300):
    rows = []
    vehicles = []
    for r in runs:
        f = r["fire"]
        for o in f.orders:
            rows.append((r, o) + judge(o, within, f.last))
        for v in f.vehicles:
            vehicles.append((r, v, f.last))
    name = lambda r: "%s %s %d" % (r["battle"], r["plan"], r["seed"])
    if every:
        print("\n| run | tick | group | player | kind | target | outcome | ticks | target out to end | "
              "hit by target while held, longest silent after |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for r, o, outcome, took, gone, late in rows:
            hits, worst = held_under_fire(o, r["fire"].last)
            print("| %s | %d | %d | %d | %s | %s | %s%s | %d | %s | %s |" % (
                name(r), o["tick"], o["group"], o["player"], KINDS[o["kind"]],
                o["target"] if o["kind"] == 7 else "-", outcome, " (late)" if late else "", took,
                "-" if gone is None else gone, "%d hits, %d" % (hits, worst) if hits else "-"))
    late = [x for x in rows if x[5]]
    print("\nFire orders that neither fired nor ended within %d ticks, or ended more than %d after their target "
          "left play: %d" % (within, within, len(late)))
    for r, o, outcome, took, gone, _ in late:
        print("- %s: tick %d group %d (player %d) %s%s: %s after %d%s" % (
            name(r), o["tick"], o["group"], o["player"], KINDS[o["kind"]],
            " on %d" % o["target"] if o["kind"] == 7 else "", outcome, took,
            "" if gone is None else ", %d after its target left play" % gone))
    silent_rows = []
    for r, o, outcome, took, gone, _ in rows:
        if o["kind"] == 7:
            hits, worst = held_under_fire(o, r["fire"].last)
            if worst > silent:
                silent_rows.append((r, o, hits, worst, outcome))
    print("\nAttacks on a group whose group held fire more than %d ticks after its target hit it: %d" % (
        silent, len(silent_rows)))
    for r, o, hits, worst, outcome in silent_rows:
        print("- %s: tick %d group %d (player %d) on %d: %d hits, %d ticks silent after one; %s" % (
            name(r), o["tick"], o["group"], o["player"], o["target"], hits, worst, outcome))
    fired_then_cannot = [(r, o) for r, o, *_ in rows if o["why"] == "cannot fire" and o["fired"] is not None and
                         o["fired"] <= o["end"]]
    print("\nFire orders that fired and then ended \"cannot fire\": %d" % len(fired_then_cannot))
    for r, o in fired_then_cannot:
        print("- %s: tick %d group %d (player %d) %s, first round %d, ended %d" % (
            name(r), o["tick"], o["group"], o["player"], KINDS[o["kind"]], o["fired"] - o["tick"],
            o["end"] - o["tick"]))
    print("\n| battle | kind | orders | fired | worst to first round | ended (why) | worst to end | held | "
          "target left play | worst to end after | hit while held | worst silent after a hit |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    table = collections.OrderedDict()
    for r, o, outcome, took, gone, _ in rows:
        t = table.setdefault((r["battle"], o["kind"]), {"n": 0, "fired": 0, "fire worst": 0, "ends": collections.Counter(),
                                                        "end worst": 0, "held": 0, "gone": 0, "gone worst": 0,
                                                        "hit": 0, "silent": 0})
        t["n"] += 1
        hits, worst = held_under_fire(o, r["fire"].last)
        if hits:
            t["hit"] += 1
            t["silent"] = max(t["silent"], worst)
        if outcome == "fired":
            t["fired"] += 1
            t["fire worst"] = max(t["fire worst"], took)
        elif outcome == "held":
            t["held"] += 1
        else:
            t["ends"][outcome[6:]] += 1
            t["end worst"] = max(t["end worst"], took)
        if gone is not None:
            t["gone"] += 1
            t["gone worst"] = max(t["gone worst"], gone)
    for (battle, kind), t in table.items():
        ends = ", ".join("%s %d" % kv for kv in sorted(t["ends"].items()))
        print("| %s | %s | %d | %d | %d | %s | %d | %d | %d | %d | %s | %s |" % (
            battle, KINDS[kind], t["n"], t["fired"], t["fire worst"], ends or "-", t["end worst"], t["held"],
            t["gone"], t["gone worst"], t["hit"] if kind == 7 else "-", t["silent"] if kind == 7 else "-"))
    print("\nVehicles immobilised while holding their player's move: %d" % len(vehicles))
    for r, v, last in vehicles:
        end = "ended %s after %d" % (v["why"], v["end"] - v["tick"]) if v["end"] is not None else \
              "held %d to the run's end" % (last - v["tick"])
        told = "told" if v["told"] else "not told" if v["player"] == 0 else "the computer's (no text)"
        print("- %s: group %d at tick %d, %s, %s" % (name(r), v["group"], v["tick"], end, told))


if __name__ == "__main__":
    main()
