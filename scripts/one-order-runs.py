#!/usr/bin/env python3
"""One-order runs: a group sent alone on one point, each kind of ground.

    scripts/one-order-runs.py QOVA_BATTLE [--install DIR] [--jobs 3]
        [--ticks 6000] [--types all|sample] [--keep DIR]
    scripts/one-order-runs.py QOVA_BATTLE --men [--seeds 1-10] [--cases ...]
        [--half tuning|held-out]

Every run plays a small battle on a demo world (the group placed some 50
to 100 units from the point on open ground, one enemy group far off in a
corner) with one move order at turn 5, and reads the run's trace
(`qova-battle dump-state --trace`). The points: the village orchard's
middle, 20, 15 and 10 inside its edge, a building's yard; the river
crossing's light woods, heavy woods, river and bridge. Modes: assault,
march, caution. Group types: both sides' seven (`--types sample` takes
a rifle group, a gun and a tank of each side).

It prints one line a run that went wrong and then the table: orders,
their ends by reason, the worst distance from the point of an order ended
"arrived" (the group's centre, the larger of the two distances across
the ground, as the battle measures it), "at objective" messages for the
order more than 10 from the point, and groups that held the move at the
run's end without moving for the last 60 s (900 ticks).

With --men every man is followed instead, at seeds 1-10: a house and map
edges on the crossroads, deep water, a ford and the bridge on the river
crossing, Shift chains of three legs, a squad marched to a hedge in the
St Clair battle, and the river crossing battle's Sherman sent to the bridge
with caution. A run
reads the men's places (`dump-state`) before the order, where the order
ended and at the run's end. The table: orders, their ends by reason, the
worst man (the fit man of the group farthest from the point, the larger
of the two distances across the ground) where an order ended "arrived"
and at the run's end, runs that ended "arrived" with no fit man within 10
of the point, men who never moved (within 1 of their start at the end,
sent more than 5), and for the ford how much nearer the group ended than
it started.

--water takes the points in water instead (with --half, one half of
them): points in the river crossing's deep water along its whole length
from either bank, the village pond from its sides, and crossings of the
ford replaced on the way by a move back. Its table adds the runs that
ended "no nearer" with no fit man within 5 of the nearest cell the men may
stand on on their side of the water, "arrived" with a man more than 15
off, a move held 900 ticks with no man going 2, and men left standing in
deep water; a split is fit men on both banks.

--half takes one half of the later order set instead: points across the
river crossing's river from either bank (the ford or the bridge some way
off), points near the ford, five-leg chains through the crossroads'
houses, a house, and map edges and corners; every group type that can
cross for the river, run 9,000 ticks (--ticks 9000). Its table adds the
runs that ended with fit men on both banks (split), chains after whose
end a man walked back from the last point, and the fit men on the
point's bank at the run's end.

--units follows a gun or tank alone, every mode, at --seeds: placed in
heavy woods or a pond and then sent out onto open ground, sent into them
(deep in, near the edge), and sent over the river crossing's river by the
ford a gun cannot take (--half splits the cases, run 9,000 ticks). Its
table adds units placed more than 40 from where they were put, "no nearer"
ends farther than 10 beyond the nearest the unit can stand, and moves held
without the unit going on its way over the last 900 ticks (a unit or more
in each half of them, the same way: to and fro counts as held).
"""
import argparse
import collections
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile

US = {1001: "Rifle Squad", 1002: "MG Section", 1003: "Bazooka Team", 1004: "Mortar Section",
      1005: "Platoon HQ", 1006: "Sherman", 1007: "57 mm AT Gun"}
GE = {13001: "Schuetzengruppe", 13002: "MG Trupp", 13003: "Panzerschreck Trupp", 13004: "Granatwerfer Trupp",
      13005: "Zugtrupp", 20001: "Panzer IV", 21001: "PaK 40"}
SAMPLE = [1001, 1006, 1007, 13001, 20001, 21001]

# name: (world, point x, z, start x, z, enemy corner x, z)
POINTS = {
    "orchard middle": ("village.wld", 190, 290, 270, 300, 20, 20),
    "orchard 20 in": ("village.wld", 205, 310, 270, 300, 20, 20),
    "orchard 15 in": ("village.wld", 205, 315, 270, 300, 20, 20),
    "orchard 10 in": ("village.wld", 205, 320, 270, 300, 20, 20),
    "building yard": ("village.wld", 265, 215, 270, 300, 20, 20),
    "light woods": ("rivercrossing.wld", 480, 165, 480, 100, 30, 520),
    "heavy woods": ("rivercrossing.wld", 90, 150, 90, 80, 520, 520),
    "river": ("rivercrossing.wld", 300, 253, 280, 190, 30, 520),
    "bridge": ("rivercrossing.wld", 382.5, 238, 382.5, 180, 30, 520),
}
MODES = {0: "assault", 1: "march", 2: "caution"}


def script(point, group_type, mode):
    world, px, pz, sx, sz, ex, ez = POINTS[point]
    side = 0 if group_type in US else 1
    enemy = 13004 if side == 0 else 1004
    groups = [(side, group_type, sx, sz), (1 - side, enemy, ex, ez)]
    text = ["[Battle]", 'WORLD = "%s"' % world, "SEED = 1", "MS_PER_TURN = 67", "FRONT_0 = <0 0 1>",
            "FRONT_1 = <0 0 -1>", "LOCAL_SIDE = %d" % side, "GROUPS = 2", "ORDERS = 1", ""]
    for i, (s, t, x, z) in enumerate(groups):
        text += ["[Group%d]" % i, "SIDE = %d" % s, "PLAYER = %d" % (0 if s == side else 1), "TYPE = %d" % t,
                 "X = %.1f" % x, "Z = %.1f" % z, ""]
    text += ["[Order0]", "TURN = 5", "PLAYER = 0", 'CLASS = "move"', "MODE = %d" % mode, "APPEND = 0", 'GROUPS = "0"',
             "PRIMARY = 0", "X = %.1f" % px, "Z = %.1f" % pz, "", "[End]", ""]
    return "\n".join(text)


MESSAGE = re.compile(r"trace message tick (\d+) group (\d+) (\w+) centre (\S+) (\S+) destination (\S+) (\S+): (.*)")
END = re.compile(r"trace order end tick (\d+) group (\d+) kind \d+ centre (\S+) (\S+) destination (\S+) (\S+): (.*)")
CENTRE = re.compile(r"group\[0\]\.centre\.([xz]) (\S+)")


def dump(tool, install, path, ticks):
    args = [tool, "dump-state", path, "--trace", "--ticks", str(ticks)]
    if install:
        args += ["--install", install]
    out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    centre = {m.group(1): float(m.group(2)) for m in CENTRE.finditer(out)}
    return out, (centre.get("x", 0.0), centre.get("z", 0.0))


def run(tool, install, folder, ticks, point, group_type, mode):
    path = os.path.join(folder, "%s-%d-%d.txt" % (point.replace(" ", "_"), group_type, mode))
    with open(path, "w") as f:
        f.write(script(point, group_type, mode))
    out, centre = dump(tool, install, path, ticks)
    _, px, pz = POINTS[point][:3]
    far = []
    for m in MESSAGE.finditer(out):
        if int(m.group(2)) == 0 and m.group(3) == "player" and m.group(8).endswith(" at objective."):
            d = max(abs(float(m.group(4)) - px), abs(float(m.group(5)) - pz))
            if d > 10.0:
                far.append(d)
    ends = [(e.group(7), max(abs(float(e.group(3)) - px), abs(float(e.group(4)) - pz)), int(e.group(1)))
            for e in END.finditer(out) if int(e.group(2)) == 0]
    held = False
    if not ends:
        _, before = dump(tool, install, path, ticks - 900)
        held = abs(before[0] - centre[0]) < 0.5 and abs(before[1] - centre[1]) < 0.5
    return point, group_type, mode, ends, far, held, centre


# The cases of --men: name: (world or battle file, group types, modes,
# start x, z, legs [(x, z) ...], enemy corner x, z or None for a battle
# file's own groups, group number, start turn).
MEN = {
    "house": ("crossroads.wld", [13001, 1001], [0, 1, 2], 150, 268, [(222, 254)], (520, 20), 0, 0),
    "map edge west": ("crossroads.wld", [13001, 1001], [0, 1, 2], 70, 300, [(1, 300)], (520, 20), 0, 0),
    "map edge north": ("crossroads.wld", [13001, 1001], [0, 1, 2], 420, 470, [(420, 539)], (20, 20), 0, 0),
    "deep water": ("rivercrossing.wld", [1001, 1002, 1003, 1004, 1005, 13001, 1007, 21001], [0, 1, 2], 280, 190,
                   [(300, 253)], (30, 520), 0, 0),
    "ford": ("rivercrossing.wld", [1007, 21001, 1006], [0, 1, 2], 130, 190, [(130, 310)], (520, 20), 0, 0),
    "chain": ("crossroads.wld", [1001, 13001, 1002, 1006], [1, 2], 60, 60, [(120, 60), (120, 130), (70, 150)],
              (520, 520), 0, 0),
    "stclair hedge": ("game\\battles\\stclair.btl", [1001], [1], 0, 0, [(60, 205)], None, 0, 150),
    "sherman bridge": ("game\\battles\\rivercrossing.btl", [1006], [2], 0, 0, [(385, 245)], None, 7, 150),
}
# The kinds of issue 180, written before any change and split in two: the
# tuning half and the held-out half (--half). The river crossing's river
# runs along z = 250 + 20 sin(x / 100); its ford lies at x 122-138, its
# bridge at x 382.5.
CROSSERS = [1001, 1002, 13001, 13002, 1006, 20001, 1007, 21001]
NEW = {
    # A point across the river, the crossing some way off.
    "far bank 250": ("tuning", "rivercrossing.wld", CROSSERS, [1, 2], 250, 190, [(250, 320)], (30, 520), 0, 0),
    "far bank 200": ("tuning", "rivercrossing.wld", CROSSERS, [0, 2], 200, 200, [(200, 320)], (30, 520), 0, 0),
    "far bank 260": ("held-out", "rivercrossing.wld", CROSSERS, [1, 2], 260, 190, [(260, 310)], (30, 520), 0, 0),
    "far bank 330": ("held-out", "rivercrossing.wld", CROSSERS, [0, 2], 330, 200, [(330, 300)], (30, 520), 0, 0),
    # North to south.
    "far bank 180 south": ("tuning", "rivercrossing.wld", CROSSERS, [1, 2], 180, 335, [(180, 210)], (520, 20), 0, 0),
    "far bank 300 south": ("held-out", "rivercrossing.wld", CROSSERS, [1, 2], 300, 330, [(300, 200)], (520, 20), 0, 0),
    # Near the ford, a little to its west.
    "near ford 70": ("tuning", "rivercrossing.wld", CROSSERS, [2], 70, 215, [(70, 295)], (520, 20), 0, 0),
    "near ford 80": ("tuning", "rivercrossing.wld", CROSSERS, [0, 1], 80, 215, [(80, 295)], (520, 20), 0, 0),
    "near ford 65": ("held-out", "rivercrossing.wld", CROSSERS, [2], 65, 215, [(65, 295)], (520, 20), 0, 0),
    "near ford 75": ("held-out", "rivercrossing.wld", CROSSERS, [0, 1], 75, 215, [(75, 295)], (520, 20), 0, 0),
    # Five-leg chains through the crossroads' houses.
    "house chain west": ("tuning", "crossroads.wld", [1001, 13001, 1002], [1, 2], 150, 268,
                         [(204, 256), (222, 254), (240, 255), (255, 215), (290, 200)], (520, 520), 0, 0),
    "house chain east": ("held-out", "crossroads.wld", [1001, 13001, 1002], [1, 2], 380, 300,
                         [(340, 291), (322, 290), (305, 250), (330, 254), (350, 256)], (20, 20), 0, 0),
    # Into a house.
    "house 330": ("tuning", "crossroads.wld", [1001, 13001], [0, 1, 2], 400, 254, [(330, 254)], (20, 20), 0, 0),
    "house 240": ("held-out", "crossroads.wld", [1001, 13001], [0, 1, 2], 160, 240, [(240, 255)], (520, 520), 0, 0),
    # Edges and corners.
    "edge south": ("tuning", "crossroads.wld", [1001, 13001, 1006], [1, 2], 270, 60, [(270, 1)], (520, 520), 0, 0),
    "corner south-west": ("tuning", "crossroads.wld", [1001, 13001, 1006], [1, 2], 60, 60, [(1, 1)], (520, 520),
                          0, 0),
    "edge east": ("held-out", "crossroads.wld", [1001, 13001, 1006], [1, 2], 470, 200, [(539, 200)], (20, 520),
                  0, 0),
    "corner north-east": ("held-out", "crossroads.wld", [1001, 13001, 1006], [1, 2], 480, 480, [(539, 539)],
                          (20, 20), 0, 0),
}
HALF = {name: c[0] for name, c in NEW.items()}
MEN.update({name: c[1:] for name, c in NEW.items()})


def river_z(x):
    return 250.0 + 20.0 * math.sin(x / 100.0)


# Men sent into water, written before any change and split in two
# (--half): points in the river crossing's deep water along its whole
# length (its line, and 5 off it to either side), sent from either bank;
# the village pond's middle and its near parts; crossings of the ford
# replaced on the way by a move back to the bank they came from (a leg
# with its own turn and APPEND 0). Every infantry type, every mode.
INFANTRY = [1001, 1002, 1003, 1004, 1005, 13001, 13002, 13003, 13004, 13005]
WATER = {}
for half, xs in (("tuning", (45, 200, 300, 450, 520)), ("held-out", (20, 90, 250, 340, 490))):
    for i, x in enumerate(xs):
        off_line = (0.0, 5.0, -5.0)[i % 3]
        types = INFANTRY[i % 2::2]
        for name, dz, enemy in (("north", 60.0, (520, 20)), ("south", -60.0, (20, 520))):
            z = river_z(x)
            WATER["deep water %d from the %s" % (x, name)] = (
                half, "rivercrossing.wld", types, [0, 1, 2], x, z + dz, [(x, round(z + off_line, 1))], enemy, 0, 0)
WATER.update({
    "pond middle from the east": ("tuning", "village.wld", INFANTRY[::2], [0, 1, 2], 150, 282, [(67.5, 282.5)],
                                  (520, 20), 0, 0),
    "pond west part from the north": ("tuning", "village.wld", INFANTRY[1::2], [0, 1, 2], 60, 380, [(55, 290)],
                                      (520, 20), 0, 0),
    "pond middle from the south": ("held-out", "village.wld", INFANTRY[1::2], [0, 1, 2], 70, 180, [(67.5, 282.5)],
                                   (520, 520), 0, 0),
    "pond east part from the east": ("held-out", "village.wld", INFANTRY[::2], [0, 1, 2], 160, 300, [(85, 280)],
                                     (20, 20), 0, 0),
})
# A crossing of the ford replaced at turn T by a move back.
for half, turns in (("tuning", (750, 1050)), ("held-out", (900, 1200))):
    types = INFANTRY[::2] if half == "tuning" else INFANTRY[1::2]
    for t in turns:
        WATER["ford replaced at %d from the south" % t] = (
            half, "rivercrossing.wld", types, [0, 1, 2], 130, 200, [(130, 310), (130, 205, t, 0)], (520, 20), 0, 0)
        WATER["ford replaced at %d from the north" % t] = (
            half, "rivercrossing.wld", types, [0, 1, 2], 130, 335, [(130, 215), (130, 330, t, 0)], (520, 520), 0, 0)
HALF.update({name: c[0] for name, c in WATER.items()})
MEN.update({name: c[1:] for name, c in WATER.items()})
POND = (40.0, 250.0, 95.0, 315.0)


def edge(case, point, start):
    """How far the nearest cell the men may stand on lies from the point,
    on their own side of the water (0 where the point is not in water)."""
    x, z = point
    if case.startswith("deep water"):
        # The shallows run 15 either side of the river's line; its bank
        # cells start a cell beyond.
        side = 1 if start[1] > river_z(start[0]) else -1
        return max(0.0, 15.0 + 2.5 - side * (z - river_z(x)))
    if case.startswith("pond"):
        x0, z0, x1, z1 = POND
        if not (x0 <= x <= x1 and z0 <= z <= z1):
            return 0.0
        return min(x - x0, x1 - x, z - z0, z1 - z) + 2.5
    return 0.0


def bank(x, z):
    """1 north of the river, -1 south of it, 0 in its deep water."""
    d = z - river_z(x)
    return 0 if abs(d) <= 9.0 else (1 if d > 0 else -1)
UNIT = re.compile(r"^unit\[(\d+)\]\.(position\.x|position\.z|group|health|aboard_vehicle) (\S+)", re.M)


def men_script(case, group_type, mode, seed):
    world, _, _, sx, sz, legs, enemy, number, start_turn = MEN[case]
    side = 0 if group_type in US else 1
    text = ["[Battle]"]
    text += ['BATTLE_FILE = "%s"' % world] if world.endswith(".btl") else ['WORLD = "%s"' % world]
    text += ["SEED = %d" % seed, "MS_PER_TURN = 67", "FRONT_0 = <0 0 1>", "FRONT_1 = <0 0 -1>",
             "LOCAL_SIDE = %d" % side]
    if start_turn:
        text += ["START_TURN = %d" % start_turn]
    if enemy:
        other = 13004 if side == 0 else 1004
        groups = [(side, group_type, sx, sz), (1 - side, other, enemy[0], enemy[1])]
        text += ["GROUPS = 2"]
    text += ["ORDERS = %d" % len(legs), ""]
    if enemy:
        for i, (s, t, x, z) in enumerate(groups):
            text += ["[Group%d]" % i, "SIDE = %d" % s, "PLAYER = %d" % (0 if s == side else 1), "TYPE = %d" % t,
                     "X = %.1f" % x, "Z = %.1f" % z, ""]
    for i, leg in enumerate(legs):
        # A leg is (x, z), appended at the next turn, or (x, z, turn, append).
        x, z = leg[:2]
        turn, append = leg[2:] if len(leg) > 2 else (5 + i, 1 if i else 0)
        text += ["[Order%d]" % i, "TURN = %d" % turn, "PLAYER = 0", 'CLASS = "move"', "MODE = %d" % mode,
                 "APPEND = %d" % append, 'GROUPS = "%d"' % number, "PRIMARY = %d" % number,
                 "X = %.1f" % x, "Z = %.1f" % z, ""]
    return "\n".join(text + ["[End]", ""])


def men_of(out, number):
    units = collections.defaultdict(dict)
    for m in UNIT.finditer(out):
        units[int(m.group(1))][m.group(2)] = float(m.group(3))
    return {i: (u["position.x"], u["position.z"], int(u["health"])) for i, u in units.items()
            if int(u.get("group", -1)) == number and int(u.get("aboard_vehicle", 0)) == 0}


def run_men(tool, install, folder, ticks, case, group_type, mode, seed):
    world, _, _, _, _, legs, _, number, start_turn = MEN[case]
    path = os.path.join(folder, "%s-%d-%d-%d.txt" % (case.replace(" ", "_"), group_type, mode, seed))
    with open(path, "w") as f:
        f.write(men_script(case, group_type, mode, seed))
    first = start_turn + 10
    before = men_of(dump(tool, install, path, first)[0], number)
    out, _ = dump(tool, install, path, ticks)
    after = men_of(out, number)
    ends = [(e.group(7), int(e.group(1))) for e in END.finditer(out) if int(e.group(2)) == number]
    # The last leg's point, each man's own: his start plus the group's offset.
    px, pz = legs[-1][:2]
    end = ends[-1] if ends else None
    at_end = men_of(dump(tool, install, path, end[1])[0], number) if end else {}
    # A move not ended: where the men stood 900 ticks before the end.
    earlier = men_of(dump(tool, install, path, ticks - 900)[0], number) if not end and case in WATER else {}
    return case, group_type, mode, seed, before, after, at_end, end, (px, pz), earlier


def off(man, point):
    return max(abs(man[0] - point[0]), abs(man[1] - point[1]))


def fit(men):
    return {i: m for i, m in men.items() if m[2] in (1, 2)}


def men_table(a):
    cases = [x.strip() for x in a.cases.split(",")] if a.cases else list(MEN)
    if a.half:
        cases = [c for c in cases if HALF.get(c, "earlier") == a.half]
    if a.water:
        cases = [c for c in cases if c in WATER]
    elif not a.cases:
        cases = [c for c in cases if c not in WATER]
    lo, _, hi = a.seeds.partition("-")
    seeds = range(int(lo), int(hi or lo) + 1)
    folder = a.keep or tempfile.mkdtemp(prefix="one-order-men-")
    os.makedirs(folder, exist_ok=True)
    jobs = [(c, t, m, s) for c in cases for t in MEN[c][1] for m in MEN[c][2] for s in seeds]
    rows = collections.OrderedDict((c, collections.Counter()) for c in cases)
    worst = collections.defaultdict(lambda: [0.0, 0.0])
    nearer = collections.defaultdict(list)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for case, t, mode, seed, before, after, at_end, end, point, earlier in pool.map(
                lambda j: run_men(a.tool, a.install, folder, a.ticks, *j), jobs):
            r = rows[case]
            r["orders"] += 1
            name = "%s %s seed %d" % (US.get(t) or GE.get(t), MODES[mode], seed)
            why = end[0] if end else "not ended"
            r[why] += 1
            men_end, men_last = fit(at_end), fit(after)
            if why == "arrived" and men_end:
                w = max(off(m, point) for m in men_end.values())
                worst[case][0] = max(worst[case][0], w)
                if min(off(m, point) for m in men_end.values()) > 10.0:
                    r["arrived none within 10"] += 1
                if w > 20.0:
                    print("%s: %s ended arrived at tick %d, a man %.1f off" % (case, name, end[1], w))
            elif why != "arrived":
                print("%s: %s ended %s%s" % (case, name, why, " at tick %d" % end[1] if end else ""))
            if men_last:
                w = max(off(m, point) for m in men_last.values())
                worst[case][1] = max(worst[case][1], w)
                if w > 20.0:
                    print("%s: %s at the end a man %.1f off" % (case, name, w))
            still = [i for i, m in men_last.items() if i in before and off(before[i], point) > 5.0 and
                     max(abs(m[0] - before[i][0]), abs(m[1] - before[i][1])) < 1.0]
            if still:
                r["men never moved"] += len(still)
                print("%s: %s: %d men never moved" % (case, name, len(still)))
            if case in WATER:
                start = (MEN[case][3], MEN[case][4])
                if why == "no nearer" and men_end:
                    near = min(off(m, point) for m in men_end.values())
                    if near > edge(case, point, start) + 5.0:
                        r["no nearer short of the edge"] += 1
                        print("%s: %s ended no nearer at tick %d, its nearest man %.1f off, the edge %.1f" % (
                            case, name, end[1], near, edge(case, point, start)))
                if why == "arrived" and men_end and max(off(m, point) for m in men_end.values()) > 15.0:
                    r["arrived man over 15"] += 1
                if not end and earlier and all(i in earlier and off(m, earlier[i]) < 2.0
                                               for i, m in men_last.items()):
                    r["held 900"] += 1
                    print("%s: %s holds its move, no man went 2 in 900 ticks" % (case, name))
                wet = [i for i, m in men_last.items() if MEN[case][0].startswith("rivercrossing") and
                       bank(m[0], m[1]) == 0]
                if wet:
                    r["men left in deep water"] += 1
                    print("%s: %s: %d men in deep water at the end" % (case, name, len(wet)))
            river = MEN[case][0].startswith("rivercrossing") and case in HALF
            if river and men_last:
                sides = [bank(m[0], m[1]) for m in men_last.values()]
                # A point in the water: the far bank is the one across from the start.
                far_side = bank(*point) or -bank(MEN[case][3], MEN[case][4])
                r["men on the far bank"] += sum(1 for b in sides if b == far_side)
                r["fit men"] += len(sides)
                if far_side in sides and -far_side in sides:
                    r["split"] += 1
                    print("%s: %s split over the river at the end" % (case, name))
            if len(MEN[case][5]) > 1 and men_end and men_last:
                back = [i for i, m in men_last.items() if i in men_end and
                        off(m, point) > max(20.0, off(men_end[i], point) + 10.0)]
                if back:
                    r["walked back"] += 1
                    print("%s: %s: %d men walked back after the chain's end" % (case, name, len(back)))
            if case == "ford" and men_last and before:
                first = max(off(m, point) for i, m in before.items() if i in men_last)
                nearer[case].append(first - max(off(m, point) for m in men_last.values()))
    cols = ["orders", "arrived", "no nearer", "not ended", "arrived none within 10", "men never moved", "split",
            "walked back"]
    if any(c in WATER for c in cases):
        cols += ["no nearer short of the edge", "arrived man over 15", "held 900", "men left in deep water"]
    print("\n| case | " + " | ".join(cols) +
          " | worst man at arrived | worst man at the end | men on the far bank | other ends |")
    print("|---" * (len(cols) + 5) + "|")
    total = collections.Counter()
    for c, r in rows.items():
        total.update(r)
        other = ", ".join("%s %d" % (k, v) for k, v in r.items()
                          if k not in cols and k not in ("men on the far bank", "fit men"))
        far = "%d of %d" % (r["men on the far bank"], r["fit men"]) if r["fit men"] else "-"
        if nearer[c]:
            other += (", " if other else "") + "nearer %.0f-%.0f" % (min(nearer[c]), max(nearer[c]))
        print("| %s | %s | %.1f | %.1f | %s | %s |" % (c, " | ".join(str(r[k]) for k in cols), worst[c][0],
                                                     worst[c][1], far, other))
    other = ", ".join("%s %d" % (k, v) for k, v in total.items()
                      if k not in cols and k not in ("men on the far bank", "fit men"))
    print("| all | %s | %.1f | %.1f | %d of %d | %s |" % (
        " | ".join(str(total[k]) for k in cols), max((w[0] for w in worst.values()), default=0.0),
        max((w[1] for w in worst.values()), default=0.0), total["men on the far bank"], total["fit men"], other))


# The cases of --units, written before any change and split in two: guns
# and tanks placed in heavy woods or a pond (then sent out onto open
# ground), sent into them, and a gun sent over the river crossing's river
# by the ford it cannot take. name: (half, world, placed x, z, point x, z,
# enemy corner x, z, the nearest the unit can stand to the point (the
# larger of the two distances across the ground, the woods' or water's
# edge plus the unit's block), or None where the far bank is the point).
# The river crossing's heavy woods: x 0-120 z 110-205 and x 440-540 z
# 290-360; the village pond x 40-95 z 250-315; the crossroads' pond x
# 395-432 z 232-256 in a marsh x 388-440 z 228-262.
UNIT_TYPES = [1006, 1007, 20001, 21001]
UNITS = {
    "placed woods west": ("tuning", "rivercrossing.wld", 60, 160, 170, 170, 520, 520, 0),
    "placed woods east": ("held-out", "rivercrossing.wld", 490, 325, 400, 330, 30, 20, 0),
    "placed pond crossroads": ("tuning", "crossroads.wld", 413, 244, 413, 310, 20, 20, 0),
    "placed pond village": ("held-out", "village.wld", 67, 282, 130, 220, 520, 20, 0),
    "into woods west deep": ("tuning", "rivercrossing.wld", 170, 160, 60, 160, 520, 520, 48),
    "into woods west edge": ("tuning", "rivercrossing.wld", 170, 150, 105, 150, 520, 520, 18),
    "into woods east deep": ("held-out", "rivercrossing.wld", 400, 325, 490, 325, 30, 20, 38),
    "into woods east edge": ("held-out", "rivercrossing.wld", 400, 300, 455, 300, 30, 20, 18),
    "into pond crossroads": ("tuning", "crossroads.wld", 413, 190, 413, 244, 20, 20, 21),
    "into pond village": ("held-out", "village.wld", 150, 200, 67, 282, 520, 20, 30),
    "over the river south": ("tuning", "rivercrossing.wld", 135, 333, 130, 215, 520, 20, None),
    "over the river north": ("held-out", "rivercrossing.wld", 140, 200, 135, 330, 520, 520, None),
}


def units_script(case, group_type, mode, seed):
    _, world, sx, sz, px, pz, ex, ez, _ = UNITS[case]
    side = 0 if group_type in US else 1
    other = 13004 if side == 0 else 1004
    text = ["[Battle]", 'WORLD = "%s"' % world, "SEED = %d" % seed, "MS_PER_TURN = 67", "FRONT_0 = <0 0 1>",
            "FRONT_1 = <0 0 -1>", "LOCAL_SIDE = %d" % side, "GROUPS = 2", "ORDERS = 1", ""]
    for i, (s, t, x, z) in enumerate([(side, group_type, sx, sz), (1 - side, other, ex, ez)]):
        text += ["[Group%d]" % i, "SIDE = %d" % s, "PLAYER = %d" % (0 if s == side else 1), "TYPE = %d" % t,
                 "X = %.1f" % x, "Z = %.1f" % z, ""]
    text += ["[Order0]", "TURN = 5", "PLAYER = 0", 'CLASS = "move"', "MODE = %d" % mode, "APPEND = 0",
             'GROUPS = "0"', "PRIMARY = 0", "X = %.1f" % px, "Z = %.1f" % pz, "", "[End]", ""]
    return "\n".join(text)


def run_unit(tool, install, folder, ticks, case, group_type, mode, seed):
    _, _, sx, sz, px, pz, _, _, _ = UNITS[case]
    path = os.path.join(folder, "%s-%d-%d-%d.txt" % (case.replace(" ", "_"), group_type, mode, seed))
    with open(path, "w") as f:
        f.write(units_script(case, group_type, mode, seed))
    placed = men_of(dump(tool, install, path, 2)[0], 0)
    out, _ = dump(tool, install, path, ticks)
    last = men_of(out, 0)
    ends = [(e.group(7), int(e.group(1)), max(abs(float(e.group(3)) - px), abs(float(e.group(4)) - pz)))
            for e in END.finditer(out) if int(e.group(2)) == 0]
    # Held: where the move is not over, the unit 900 and 450 ticks before
    # the end, to tell a unit on its way from one going to and fro.
    before = [men_of(dump(tool, install, path, ticks - k)[0], 0) for k in (900, 450)] if not ends else []
    return case, group_type, mode, seed, placed, before, last, ends


def units_table(a):
    cases = [x.strip() for x in a.cases.split(",")] if a.cases else list(UNITS)
    if a.half:
        cases = [c for c in cases if UNITS[c][0] == a.half]
    lo, _, hi = a.seeds.partition("-")
    seeds = range(int(lo), int(hi or lo) + 1)
    folder = a.keep or tempfile.mkdtemp(prefix="one-order-units-")
    os.makedirs(folder, exist_ok=True)
    jobs = [(c, t, m, s) for c in cases for t in UNIT_TYPES for m in MODES for s in seeds]
    rows = collections.OrderedDict((c, collections.Counter()) for c in cases)
    worst = collections.defaultdict(lambda: [0.0, 0.0])
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for case, t, mode, seed, placed, before, last, ends in pool.map(
                lambda j: run_unit(a.tool, a.install, folder, a.ticks, *j), jobs):
            _, _, sx, sz, px, pz, _, _, nearest = UNITS[case]
            r = rows[case]
            r["orders"] += 1
            name = "%s %s seed %d" % (US.get(t) or GE.get(t), MODES[mode], seed)
            # The unit itself (its crew ride in it): the one unit of the
            # group not aboard.
            if placed:
                d = max(off(u, (sx, sz)) for u in placed.values())
                worst[case][0] = max(worst[case][0], d)
                if d > 40.0:
                    r["placed over 40 off"] += 1
                    print("%s: %s placed %.1f from where it was put" % (case, name, d))
            if ends:
                why, tick, d = ends[0]
                r[why] += 1
                if why == "no nearer":
                    worst[case][1] = max(worst[case][1], d)
                    if nearest is not None and d > nearest + 10.0:
                        r["no nearer short of the edge"] += 1
                        print("%s: %s no nearer %.1f off at tick %d (it can stand %d off)" % (
                            case, name, d, tick, nearest))
                    elif nearest is None:
                        print("%s: %s no nearer %.1f off at tick %d" % (case, name, d, tick))
                elif why != "arrived":
                    print("%s: %s ended %s %.1f off at tick %d" % (case, name, why, d, tick))
            else:
                r["not ended"] += 1
                # Going on: it moved a unit or more in each half of the last
                # 900 ticks, the same way (to and fro turns back).
                i = next(iter(last), None)
                t0, t1, t2 = [w.get(i) for w in before] + [last.get(i)] if i is not None else (None, None, None)
                going = False
                if t0 and t1 and t2:
                    v1, v2 = (t1[0] - t0[0], t1[1] - t0[1]), (t2[0] - t1[0], t2[1] - t1[1])
                    going = (math.hypot(*v1) >= 1.0 and math.hypot(*v2) >= 1.0 and
                             v1[0] * v2[0] + v1[1] * v2[1] > 0.0)
                if not going:
                    r["held 900 without going on"] += 1
                    print("%s: %s holds its move %.1f off: at %s, %s and %s" % (
                        case, name, off(t2, (px, pz)) if t2 else -1.0, t0 and t0[:2], t1 and t1[:2], t2 and t2[:2]))
    cols = ["orders", "arrived", "no nearer", "not ended", "placed over 40 off", "no nearer short of the edge",
            "held 900 without going on"]
    print("\n| case | " + " | ".join(cols) + " | worst placed off | worst no-nearer off | other ends |")
    print("|---" * (len(cols) + 4) + "|")
    total = collections.Counter()
    for c, r in rows.items():
        total.update(r)
        other = ", ".join("%s %d" % (k, v) for k, v in r.items() if k not in cols)
        print("| %s | %s | %.1f | %.1f | %s |" % (c, " | ".join(str(r[k]) for k in cols), worst[c][0], worst[c][1],
                                                 other))
    other = ", ".join("%s %d" % (k, v) for k, v in total.items() if k not in cols)
    print("| all | %s | %.1f | %.1f | %s |" % (
        " | ".join(str(total[k]) for k in cols), max((w[0] for w in worst.values()), default=0.0),
        max((w[1] for w in worst.values()), default=0.0), other))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("tool")
    p.add_argument("--install")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--ticks", type=int, default=6000)
    p.add_argument("--types", default="all")
    p.add_argument("--points", default="")
    p.add_argument("--keep")
    p.add_argument("--men", action="store_true")
    p.add_argument("--units", action="store_true", help="guns and tanks placed in or sent into woods and water")
    p.add_argument("--seeds", default="1-10")
    p.add_argument("--cases", default="")
    p.add_argument("--half", default="", help="tuning or held-out: the cases of that half of the new order set")
    p.add_argument("--water", action="store_true", help="with --men: only the points in water and replaced crossings")
    a = p.parse_args()
    if a.men:
        return men_table(a)
    if a.units:
        return units_table(a)
    types = SAMPLE if a.types == "sample" else ([int(t) for t in a.types.split(",")] if a.types != "all" else
                                                list(US) + list(GE))
    points = [x.strip() for x in a.points.split(",")] if a.points else list(POINTS)
    folder = a.keep or tempfile.mkdtemp(prefix="one-order-")
    os.makedirs(folder, exist_ok=True)
    jobs = [(pt, t, m) for pt in points for t in types for m in MODES]
    rows = collections.OrderedDict((pt, collections.Counter()) for pt in points)
    worst = collections.defaultdict(float)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for point, t, mode, ends, far, held, centre in pool.map(lambda j: run(a.tool, a.install, folder, a.ticks, *j),
                                                               jobs):
            r = rows[point]
            r["orders"] += 1
            name = (US.get(t) or GE.get(t)) + " " + MODES[mode]
            if ends:
                why, d, tick = ends[0]
                r[why] += 1
                if why == "arrived":
                    worst[point] = max(worst[point], d)
                    if d > 10.0:
                        print("%s: %s ended arrived %.1f off at tick %d" % (point, name, d, tick))
                else:
                    print("%s: %s ended %s %.1f off at tick %d" % (point, name, why, d, tick))
            else:
                r["not ended"] += 1
                print("%s: %s not ended, centre %.1f %.1f%s" % (point, name, centre[0], centre[1],
                                                               ", still for 60 s" if held else ""))
            if far:
                r["far msgs"] += len(far)
                r["far runs"] += 1
                print("%s: %s told at objective %d times %.1f-%.1f off" % (point, name, len(far), min(far), max(far)))
            r["held"] += held
    cols = ["orders", "arrived", "no nearer", "not ended", "far msgs", "far runs", "held"]
    print("\n| point | " + " | ".join(cols) + " | worst arrived | other ends |")
    print("|---" * (len(cols) + 3) + "|")
    total = collections.Counter()
    for pt, r in rows.items():
        total.update(r)
        other = ", ".join("%s %d" % (k, v) for k, v in r.items() if k not in cols)
        print("| %s | %s | %.1f | %s |" % (pt, " | ".join(str(r[c]) for c in cols), worst[pt], other))
    other = ", ".join("%s %d" % (k, v) for k, v in total.items() if k not in cols)
    print("| all | %s | %.1f | %s |" % (" | ".join(str(total[c]) for c in cols), max(worst.values(), default=0), other))


if __name__ == "__main__":
    sys.exit(main())
