#!/usr/bin/env python3
"""Plan runs: the player's plans of the demo battles played at several seeds.

    scripts/plan-runs.py QOVA_BATTLE PLAN... [--seeds 1-5] [--jobs 3]
        [--ticks 13700] [--install DIR] [--keep DIR]

Each PLAN is a qova-battle script playing a demo battle (a file, or a
folder whose *.txt files are taken, such as tests/data/battles/demo/plans/
crossroads/; tests/data/battles/demo/NAME.txt, which gives no order, is
the idle player); every one is played at every seed with
`qova-battle run --trace` to fifteen minutes of battle, the script's seed
replaced. One line a run: its end (tick, reason), both sides' result
levels (0 major defeat to 4 major victory), the men each side lost
(incapacitated or dead), the vehicles knocked out or destroyed, and the
tick of the first decision: the first "captured all victory locations!"
message (the countdown to the end starts) or,
where a side was beaten or surrendered, the end. Then per battle the
player's wins (level 3-4), draws and losses (0-1), and the runs decided
before tick 2,400.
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


def play(tool, install, folder, ticks, plan, seed):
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
    for line in proc.stdout:
        if line.startswith("trace turn") or line.startswith("trace shot"):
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
    if row["end"] is None:
        row["end"] = row["last"]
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
    a = p.parse_args()
    folder = a.keep or tempfile.mkdtemp(prefix="plan-runs-")
    os.makedirs(folder, exist_ok=True)
    jobs = [(plan, s) for plan in plans(a.plans) for s in seeds(a.seeds)]
    per = collections.OrderedDict()
    print("| battle | plan | seed | end | reason | levels | men lost US GE | vehicles lost | decided |")
    print("|---|---|---|---|---|---|---|---|---|")
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for r in pool.map(lambda j: play(a.tool, a.install, folder, a.ticks, *j), jobs):
            print("| %s | %s | %d | %d | %s | %d %d | %d %d | %d %d | %s |" % (
                r["battle"], r["plan"], r["seed"], r["end"], r["reason"], r["levels"][0], r["levels"][1],
                r["lost"][0], r["lost"][1], r["vehicles"][0], r["vehicles"][1],
                "-" if r["decided"] is None else r["decided"]), flush=True)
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


if __name__ == "__main__":
    main()
