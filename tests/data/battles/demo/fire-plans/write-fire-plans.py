#!/usr/bin/env python3
"""Writes the fire-order plans of the five demo battles, NAME/STYLE_N.txt.

    tests/data/battles/demo/fire-plans/write-fire-plans.py

Each plan is a qova-battle script of the battle's demo script (player 0
the US side) in which the player's fire orders are given on their own:
one group an order, never appended nor given with a move. Three styles a
battle, two plans a style:

- `duel`: the Sherman (St Clair: the MG Section) is sent on toward the
  locations and, a while after each start, ordered onto the enemy's tank
  or gun (or a group beside it), again each period; the bazooka is
  ordered onto the tank or gun too;
- `support`: the MG, mortar and HQ stay back and are ordered onto one
  enemy group after another, the squads holding;
- `advance`: the squads go on in caution and, at each halt, are ordered
  onto the enemy groups before them, or to fire at a point where one
  stands.

The split, made before any tuning: plans numbered 1 are tuned on (seeds
1-3), plans numbered 2 are held out, played at seeds 41-45 only to judge.
A turn is 1/15 s of battle.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def move(turn, mode, groups, x, z):
    return (turn, "move", mode, groups, (x, z))


def caution(turn, groups, x, z):
    return move(turn, 2, groups, x, z)


def march(turn, groups, x, z):
    return move(turn, 1, groups, x, z)


def defend(turn, groups, x, z):
    return (turn, "defend", 0, groups, (x, z))


def attack(turn, group, target):
    return (turn, "attack_group", 0, str(group), target)


def point(turn, group, x, z):
    return (turn, "attack_location", 0, str(group), (x, z))


def every(start, end, step, make):
    return [make(t) for t in range(start, end + 1, step)]


def go_and_fire(group, x, z, target, start, end, period, after, mode):
    """The group sent on toward the point, then after `after` turns ordered
    onto the target group (a number, or a function of the turn), again
    each period."""
    orders = []
    for t in range(start, end + 1, period):
        orders.append(move(t, mode, str(group), x, z))
        orders.append(attack(t + after, group, target(t + after) if callable(target) else target))
    return orders


# Groups: crossroads US 0 HQ, 1-3 squads, 4 MG, 5 bazooka, 6 mortar, 7
# Sherman; GE 8 HQ, 9-10 squads, 11 MG, 12 Panzerschreck, 13 mortar, 14
# Panzer IV. River crossing US as the crossroads; GE 8 HQ, 9-11 squads,
# 12 MG, 13 Panzerschreck, 14 PaK 40. St Clair US 0-1 squads, 2 MG, 3 HQ;
# GE 4 squad, 5 MG, 6 HQ, 7 mortar. The village US 0 squad, 1 MG, 2 HQ,
# 3 Sherman, 4 bazooka; GE 5 squad, 6 MG, 7 HQ, 8 PaK 40, 9 Panzerschreck.
# The Vire US 0-1 squads, 2 bazooka, 3 HQ, 4 Sherman; GE 5-6 squads, 7
# Panzerschreck, 8 HQ, 9 Panzer IV.
PLANS = {
    "crossroads": {
        "duel_1": go_and_fire(7, 275, 275, 14, start=5, end=9000, period=900, after=300, mode=1) +
                  [march(5, "5", 240, 200)] + every(1650, 9000, 1500, lambda t: attack(t, 5, 14)),
        "duel_2": go_and_fire(7, 300, 260, lambda t: 14, start=5, end=12000, period=1200, after=450, mode=0) +
                  [caution(5, "5", 290, 180)] + every(2100, 12000, 2100, lambda t: attack(t, 5, 14)),
        "support_1": [defend(5, "1 2 3", 200, 150)] + every(300, 9000, 1200, lambda t: attack(t, 4, (11, 9, 10)[t // 1200 % 3])) +
                     every(600, 9000, 1200, lambda t: attack(t, 6, (9, 11, 13)[t // 1200 % 3])) +
                     every(900, 9000, 1800, lambda t: attack(t, 0, 10)),
        "support_2": [defend(5, "1 2 3", 220, 160)] + every(450, 12000, 900, lambda t: attack(t, 4, (10, 11, 12)[t // 900 % 3])) +
                     every(750, 12000, 1500, lambda t: attack(t, 6, (11, 10)[t // 1500 % 2])) +
                     every(1050, 12000, 2100, lambda t: point(t, 0, 305, 258)),
        "advance_1": [caution(5, "1 2 3", 200, 160), caution(3000, "1 2 3", 250, 220)] +
                     [attack(1500, 1, 9), attack(1505, 2, 10), attack(1510, 3, 11), attack(4500, 1, 10),
                      attack(4505, 2, 11), point(4510, 3, 305, 258)],
        "advance_2": [caution(5, "1 2 3", 170, 170), caution(3600, "1 2 3", 230, 240)] +
                     [attack(1800, 1, 10), attack(1805, 2, 11), point(1810, 3, 300, 270), attack(5400, 1, 9),
                      attack(5405, 2, 12), attack(5410, 3, 10)],
    },
    "rivercrossing": {
        "duel_1": go_and_fire(7, 385, 245, 14, start=5, end=9000, period=900, after=300, mode=1) +
                  [march(5, "5", 370, 190)] + every(1650, 9000, 1500, lambda t: attack(t, 5, 14)),
        "duel_2": go_and_fire(7, 385, 280, lambda t: (14, 12)[t // 1200 % 2], start=5, end=12000, period=1200, after=450, mode=0) +
                  [caution(5, "5", 375, 180)] + every(2100, 12000, 2100, lambda t: attack(t, 5, 14)),
        "support_1": [defend(5, "1 2 3", 350, 150)] + every(300, 9000, 1200, lambda t: attack(t, 4, (14, 12, 9)[t // 1200 % 3])) +
                     every(600, 9000, 1200, lambda t: attack(t, 6, (12, 14, 10)[t // 1200 % 3])) +
                     every(900, 9000, 1800, lambda t: attack(t, 0, 12)),
        "support_2": [defend(5, "1 2 3", 300, 180)] + every(450, 12000, 900, lambda t: attack(t, 4, (12, 11, 14)[t // 900 % 3])) +
                     every(750, 12000, 1500, lambda t: attack(t, 6, (14, 12)[t // 1500 % 2])) +
                     every(1050, 12000, 2100, lambda t: point(t, 0, 380, 250)),
        "advance_1": [caution(5, "1 2 3", 370, 150), caution(3000, "1 2 3", 380, 205)] +
                     [attack(1500, 1, 14), attack(1505, 2, 12), attack(1510, 3, 9), attack(4500, 1, 10),
                      attack(4505, 2, 14), point(4510, 3, 380, 250)],
        "advance_2": [caution(5, "1 2 3", 128, 150), caution(3600, "1 2 3", 130, 225)] +
                     [attack(1800, 1, 12), attack(1805, 2, 11), point(1810, 3, 147, 277), attack(5400, 1, 11),
                      attack(5405, 2, 12), attack(5410, 3, 9)],
    },
    "stclair": {
        "duel_1": go_and_fire(2, 200, 200, 7, start=5, end=9000, period=900, after=300, mode=1) +
                  every(1650, 9000, 1500, lambda t: attack(t, 3, 5)),
        "duel_2": go_and_fire(2, 150, 250, lambda t: (5, 7)[t // 1200 % 2], start=5, end=12000, period=1200, after=450, mode=0) +
                  every(2100, 12000, 2100, lambda t: attack(t, 3, 7)),
        "support_1": [defend(5, "0 1", 130, 130)] + every(300, 9000, 1200, lambda t: attack(t, 2, (5, 4, 7)[t // 1200 % 3])) +
                     every(900, 9000, 1800, lambda t: attack(t, 3, 4)),
        "support_2": [defend(5, "0 1", 150, 150)] + every(450, 12000, 900, lambda t: attack(t, 2, (4, 5, 6)[t // 900 % 3])) +
                     every(1050, 12000, 2100, lambda t: point(t, 3, 205, 345)),
        "advance_1": [caution(5, "0 1", 130, 130), caution(3000, "0 1", 200, 200)] +
                     [attack(1500, 0, 4), attack(1505, 1, 5), attack(4500, 0, 5), point(4505, 1, 205, 345)],
        "advance_2": [caution(5, "0 1", 80, 180), caution(3600, "0 1", 150, 260)] +
                     [attack(1800, 0, 5), point(1805, 1, 280, 281), attack(5400, 0, 4), attack(5405, 1, 7)],
    },
    "village": {
        "duel_1": go_and_fire(3, 265, 235, 8, start=5, end=9000, period=900, after=300, mode=1) +
                  [march(5, "4", 185, 285)] + every(1650, 9000, 1500, lambda t: attack(t, 4, 8)),
        "duel_2": go_and_fire(3, 195, 295, lambda t: (8, 6)[t // 1200 % 2], start=5, end=12000, period=1200, after=450, mode=0) +
                  [caution(5, "4", 190, 240)] + every(2100, 12000, 2100, lambda t: attack(t, 4, 8)),
        "support_1": [defend(5, "0", 120, 150)] + every(300, 9000, 1200, lambda t: attack(t, 1, (6, 5, 8)[t // 1200 % 3])) +
                     every(900, 9000, 1800, lambda t: attack(t, 2, 5)),
        "support_2": [defend(5, "0", 100, 180)] + every(450, 12000, 900, lambda t: attack(t, 1, (5, 8, 6)[t // 900 % 3])) +
                     every(1050, 12000, 2100, lambda t: point(t, 2, 245, 165)),
        "advance_1": [caution(5, "0 2", 120, 150), caution(3000, "0 2", 180, 220)] +
                     [attack(1500, 0, 5), attack(1505, 2, 6), attack(4500, 0, 6), point(4505, 2, 245, 165)],
        "advance_2": [caution(5, "0 2", 100, 180), caution(3600, "0 2", 150, 290)] +
                     [attack(1800, 0, 6), point(1805, 2, 265, 235), attack(5400, 0, 5), attack(5405, 2, 8)],
    },
    "vireriver": {
        "duel_1": go_and_fire(4, 385, 245, 9, start=5, end=9000, period=900, after=300, mode=1) +
                  [march(5, "2", 370, 180)] + every(1650, 9000, 1500, lambda t: attack(t, 2, 9)),
        "duel_2": go_and_fire(4, 380, 300, lambda t: (9, 5)[t // 1200 % 2], start=5, end=12000, period=1200, after=450, mode=0) +
                  [caution(5, "2", 360, 170)] + every(2100, 12000, 2100, lambda t: attack(t, 2, 9)),
        "support_1": [defend(5, "0 1", 340, 140)] + every(300, 9000, 1200, lambda t: attack(t, 3, (5, 6, 9)[t // 1200 % 3])) +
                     every(900, 9000, 1800, lambda t: attack(t, 4, 9)),
        "support_2": [defend(5, "0 1", 300, 180)] + every(450, 12000, 900, lambda t: attack(t, 3, (6, 9, 7)[t // 900 % 3])) +
                     every(1050, 12000, 2100, lambda t: point(t, 4, 381, 255)),
        "advance_1": [caution(5, "0 1", 370, 150), caution(3000, "0 1", 380, 205)] +
                     [attack(1500, 0, 5), attack(1505, 1, 6), attack(4500, 0, 6), point(4505, 1, 381, 255)],
        "advance_2": [caution(5, "0 1", 128, 150), caution(3600, "0 1", 130, 225)] +
                     [attack(1800, 0, 6), point(1805, 1, 370, 260), attack(5400, 0, 5), attack(5405, 1, 9)],
    },
}


def script(battle, orders):
    head = open(os.path.join(HERE, "..", battle + ".txt")).read()
    head = head[head.index("[Battle]"):head.index("[End]")]
    orders = sorted(orders, key=lambda o: o[0])
    out = [head.replace("ORDERS = 0", "ORDERS = %d" % len(orders)).rstrip("\n"), ""]
    for i, (turn, cls, mode, groups, where) in enumerate(orders):
        out += ["[Order%d]" % i, "TURN = %d" % turn, "PLAYER = 0", 'CLASS = "%s"' % cls, "MODE = %d" % mode,
                "APPEND = 0", 'GROUPS = "%s"' % groups, "PRIMARY = %s" % groups.split()[0]]
        out += ["TARGET = %d" % where] if cls == "attack_group" else ["X = %s" % where[0], "Z = %s" % where[1]]
        out.append("")
    return "\n".join(out + ["[End]", ""])


def main():
    for battle, plans in PLANS.items():
        os.makedirs(os.path.join(HERE, battle), exist_ok=True)
        for name, orders in plans.items():
            with open(os.path.join(HERE, battle, name + ".txt"), "w") as f:
                f.write("# The %s demo battle, fire plan %s (written by write-fire-plans.py).\n" % (battle, name))
                f.write(script(battle, orders))


if __name__ == "__main__":
    main()
