#!/usr/bin/env python3
"""Checks over plan runs' traces: bullets on guns, guns' other losses,
ammunition, hit lines and deaths.

    scripts/hit-checks.py TRACE...

Each TRACE is the output of `qova-battle run FILE --trace` (a plan run).
One line per check over all traces, the faults listed under it:
- a small-arms or machine-gun round on a gun that cost two or more men
  (and any crew loss or damage from such a round, on a gun or a tank);
- guns put out of action (crew lost, immobilised or destroyed), by weapon;
- player's groups with six or more men out of ammunition within ten
  minutes (8,955 ticks) of the group's first "under fire";
- hit lines that name no weapon (a man run over names the vehicle, burning
  ground names itself);
- deaths without a hit line: each of the player's men told "is dead" or
  "is incapacitated" at a tick with no hit line on his group then; and per
  side, the men down at the end against those the hit lines put down
  (men's lines, crews lost in vehicles' lines);
- armour-piercing hits whose effect is not their row's at the range the
  gun fired at.
"""
import collections
import os
import re
import sys

SMALL_ARMS = {"M1 Garand", "M1 Carbine", "M1A1 Thompson", "M1918A2 BAR", "M1919A4 MG", "M1911A1 pistol",
              "Browning M2HB", "Karabiner 98k", "MP 40", "MG 42", "Pistole 38", "MG 34"}
GUNS = {"7.5 cm PaK 40": 4, "57 mm AT gun M1": 4}
TANKS = {"M4A1 Sherman": 5, "PzKpfw IV Ausf H": 5}
TEN_MINUTES = 8955  # ticks of 67 ms

HIT = re.compile(r'^trace (vehicle )?hit tick (\d+) unit (\d+) group (\d+) side (\d) at \S+ \S+ (.*?) by (\w+) '
                 r'(?:weapon (-?\d+) "([^"]*)" ammo (-?\d+)|vehicle (\d+) "([^"]*)") unit (-?\d+)(?: group (\d+) side (\d) '
                 r'range (\S+))?.*? effect (-?\d+) cover (-?\d+)(?: vehicle "([^"]*)")?$')
VEH = re.compile(r'location (-?\d+) facing (-?\d+) pierced (\d) crew (\d+) result (\d+)')
SHOT = re.compile(r'^trace shot tick \d+ unit (\d+) .* range (\S+) target')
MSG = re.compile(r'^trace message tick (\d+) group (\d+) \w+ centre .*?: (.*)$')
END = re.compile(r'^side (\d) units fit \d+ wounded \d+ incapacitated (\d+) dead (\d+)')


def ap_rows():
    """Armour-piercing effect by 100-unit band of each main gun, from the data bases."""
    rows = {}
    base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "base")
    for f in ("US_WEAPONS.TXT", "GE_WEAPONS.TXT"):
        for line in open(os.path.join(base, f), encoding="latin-1").read().splitlines()[3:]:
            x = line.split("\t")
            if len(x) > 100:
                rows[x[0]] = [int(v) for v in x[79:99]]
    return rows


def band(r):
    r = int(r)
    return min(r // 100 + (1 if r % 100 > 49 else 0), 19)


def check(path, out, ap):
    lines = open(path, errors="replace").read().splitlines()
    name = os.path.basename(path).replace(".txt.out", "")
    first_fire = {}
    out_of_ammo = collections.defaultdict(list)
    hits_at = collections.defaultdict(list)  # (tick, group) -> lines
    down_by_lines = [set(), set()]
    crew_alive = {}
    crew_lost = [0, 0]
    down_end = [0, 0]
    told_down = []
    shot_range = {}
    for line in lines:
        if line.startswith("trace shot"):
            m = SHOT.match(line)
            if m:
                shot_range[m.group(1)] = float(m.group(2))
            continue
        m = MSG.match(line)
        if m:
            tick, group, text = int(m.group(1)), int(m.group(2)), m.group(3)
            if text.endswith(" under fire.") and group not in first_fire:
                first_fire[group] = tick
            elif text.endswith(" is out of ammo."):
                out_of_ammo[group].append((tick, text[:-len(" is out of ammo.")]))
            elif text.endswith(" is dead.") or text.endswith(" is incapacitated."):
                told_down.append((tick, group, line))
            continue
        m = END.match(line)
        if m:
            down_end[int(m.group(1))] = int(m.group(2)) + int(m.group(3))
            continue
        m = HIT.match(line)
        if not m:
            if line.startswith("trace hit") or line.startswith("trace vehicle hit"):
                out["unparsed"].append("%s: %s" % (name, line))
            continue
        vehicle_line = bool(m.group(1))
        tick, unit, group, side = int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5))
        how, weapon, wname, ammo = m.group(7), m.group(8), m.group(9), m.group(10)
        effect, victim = int(m.group(17)), m.group(19)
        hits_at[(tick, group)].append(line)
        if m.group(11) is None and (weapon is None or int(weapon) < 0) and wname != "burning ground":
            out["no weapon"].append("%s: %s" % (name, line))
        if not vehicle_line:
            if m.group(6) in ("incapacitated", "killed"):
                down_by_lines[side].add(unit)
            continue
        loc, facing, pierced, crew, result = (int(v) for v in VEH.search(m.group(6)).groups())
        alive = crew_alive.setdefault(unit, GUNS.get(victim, TANKS.get(victim, 0)))
        lost = alive if (crew >= 4 or result == 10) else min(crew, alive)
        crew_alive[unit] = alive - lost
        crew_lost[side] += lost
        if victim in GUNS and wname in SMALL_ARMS:
            out["bullet on gun"].append(1)
            if crew or result:
                out["bullet on gun cost"].append("%s: %s" % (name, line))
            if crew >= 2:
                out["bullet on gun two or more"].append("%s: %s" % (name, line))
        if victim in GUNS and (crew or result in (9, 10)):
            out["gun out of action by"].append("%s %s" % (how, wname))
        if victim in TANKS and wname in SMALL_ARMS and (crew or result):
            out["bullet hurt tank"].append("%s: %s" % (name, line))
        if ammo == "1" and wname in ap and how == "direct" and m.group(16):
            # The gun's own range when it fired (to the target's centre).
            rng = shot_range.get(m.group(13), float(m.group(16)))
            b = band(rng)
            allowed = {ap[wname][k] for k in (b - 1, b, b + 1) if 0 <= k < 20}
            out["AP hits"].append(1)
            if effect not in allowed:
                out["AP hit not its row's effect"].append("%s: %s" % (name, line))
    for group, dry in out_of_ammo.items():
        start = first_fire.get(group)
        if start is None:
            continue
        men = {who for t, who in dry if t - start <= TEN_MINUTES}
        out["out of ammo men (10 min)"].append(len(men))
        if len(men) >= 6:
            out["group six out of ammo"].append("%s: group %d, %d men by tick %d (first under fire %d)" % (
                name, group, len(men), start + TEN_MINUTES, start))
    for tick, group, line in told_down:
        if not hits_at.get((tick, group)):
            out["death without hit line"].append("%s: %s" % (name, line))
    for side in (0, 1):
        traced = len(down_by_lines[side]) + crew_lost[side]
        if traced != down_end[side]:
            out["side down count differs"].append("%s: side %d down %d, traced %d (men %d, crews %d)" % (
                name, side, down_end[side], traced, len(down_by_lines[side]), crew_lost[side]))


def main():
    out = collections.defaultdict(list)
    ap = {k: v for k, v in ap_rows().items() if k in ("7.5 cm KwK 40", "7.5 cm PaK 40", "75 mm M3 tank gun",
                                                        "57 mm M1 AT gun")}
    for p in sys.argv[1:]:
        check(p, out, ap)
    print("runs %d" % len(sys.argv[1:]))
    print("small-arms hits on guns: %d; that cost crew or damage: %d; that cost two or more men: %d" % (
        len(out["bullet on gun"]), len(out["bullet on gun cost"]), len(out["bullet on gun two or more"])))
    for l in out["bullet on gun two or more"][:20]:
        print("  " + l)
    c = collections.Counter(out["gun out of action by"])
    print("gun hits that cost crew or immobilised/destroyed, by weapon: %s" % dict(c))
    print("small-arms hits that hurt a tank: %d" % len(out["bullet hurt tank"]))
    for l in out["bullet hurt tank"][:10]:
        print("  " + l)
    print("armour-piercing hits: %d; not their row's effect: %d" % (len(out["AP hits"]),
                                                                   len(out["AP hit not its row's effect"])))
    for l in out["AP hit not its row's effect"][:10]:
        print("  " + l)
    dry = out["out of ammo men (10 min)"]
    print("player's groups with men out of ammunition within ten minutes of first fire: %d (men %d, most %d); "
          "with six or more: %d" % (len(dry), sum(dry), max(dry or [0]), len(out["group six out of ammo"])))
    for l in out["group six out of ammo"][:20]:
        print("  " + l)
    print("hit lines naming no weapon: %d" % len(out["no weapon"]))
    for l in out["no weapon"][:10]:
        print("  " + l)
    print("player's men told down with no hit line on their group that tick: %d" % len(out["death without hit line"]))
    for l in out["death without hit line"][:10]:
        print("  " + l)
    print("runs whose men down at the end differ from the hit lines' count: %d" % len(out["side down count differs"]))
    for l in out["side down count differs"][:10]:
        print("  " + l)
    if out["unparsed"]:
        print("unparsed hit lines: %d" % len(out["unparsed"]))
        for l in out["unparsed"][:5]:
            print("  " + l)


if __name__ == "__main__":
    main()
