#!/usr/bin/env python3
"""Writes the player's plans of the five demo battles, NAME/STYLE_N.txt.

    tests/data/battles/demo/plans/write-plans.py

Each plan is a qova-battle script of the battle's demo script (player 0
the US side, ten seconds of deployment, fifteen minutes at most) with the
orders below. A turn is 1/15 s of battle: 300 turns are 20 s.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LAST = 13400  # the last turn before the time limit


def move(turn, mode, groups, x, z, append=0):
    return (turn, "move", mode, groups, x, z, append)


def march(turn, groups, x, z, append=0):
    return move(turn, 1, groups, x, z, append)


def assault(turn, groups, x, z, append=0):
    return move(turn, 0, groups, x, z, append)


def caution(turn, groups, x, z, append=0):
    return move(turn, 2, groups, x, z, append)


def defend(turn, groups, x, z):
    return (turn, "defend", 0, groups, x, z, 0)


def fire(groups, x, z, start=5, end=LAST, every=300):
    return [(t, "attack_location", 0, groups, x, z, 0) for t in range(start, end + 1, every)]


def support(turn, mode, x, z):
    return (turn, "support", mode, None, x, z, 0)


ARTILLERY, AIR, NAVAL = 0, 1, 2

# Group slots: crossroads and river crossing 0 HQ, 1-3 rifle squads, 4 MG,
# 5 bazooka, 6 mortar, 7 Sherman; St Clair 0-1 rifle squads, 2 MG, 3 HQ;
# the village 0 rifle squad, 1 MG, 2 HQ, 3 Sherman; the Vire 0-1 rifle
# squads, 2 bazooka, 3 HQ, 4 Sherman.
PLANS = {
    "crossroads": {
        # Fire on the line before the village, the squads round its west
        # side by the tall grass, then on the crossroads.
        "fire_flank_1": fire("0 4 6", 305, 258, end=6000) + [
            march(5, "1 2 3", 150, 220), assault(1800, "1 2 3", 275, 275),
            march(1800, "7 5", 240, 200), assault(2400, "7 5", 275, 275), assault(3600, "1", 155, 325)],
        # The same fire, the squads round the east side on the east road.
        "fire_flank_2": fire("0 4 6", 305, 258, end=6000) + [
            march(5, "1 2 3", 380, 200), assault(2100, "1 2 3", 425, 275), march(1500, "7 5", 350, 190),
            assault(3000, "7 5 2 3", 300, 265)],
        "bounds_1": fire("4 6", 305, 258, end=7500) + [
            caution(5, "1 2 3", 200, 130), caution(1500, "1 2 3", 230, 200), caution(3000, "1 2 3", 260, 240),
            caution(4500, "1 2 3", 275, 275), caution(5, "0 7 5", 200, 100), caution(3000, "0 7 5", 230, 180),
            caution(6000, "0 7 5", 275, 275)],
        "bounds_2": fire("4 6", 305, 258, end=4500) + fire("4 6", 300, 290, start=4805) + [
            caution(5, "1 2 3", 160, 150), caution(1500, "1 2 3", 155, 250), caution(3000, "1 2 3", 155, 325),
            caution(4500, "1 2", 275, 275), caution(3000, "7 5", 160, 220), caution(4500, "7 5", 275, 275)],
        "armour_1": fire("4 6", 305, 258, end=6000) + [
            march(5, "7", 275, 275), march(300, "5 1 2 3", 275, 275)],
        "armour_2": fire("6", 305, 258, end=6000) + [
            assault(5, "7 1 2", 300, 260), march(5, "3", 155, 325), march(600, "0 4", 240, 200)],
        # Hold back while the computer waits, then take the locations.
        "defence_1": [defend(5, "1 2 3", 190, 150), defend(5, "4 6 0", 180, 110), defend(5, "7 5", 200, 120),
                      assault(9500, "1 2 3 7 5", 275, 275)] + fire("4 6", 305, 258, start=9500),
        "defence_2": [defend(5, "1 2", 180, 195), defend(5, "3 4", 230, 195), defend(5, "7 5 0 6", 200, 150),
                      assault(9000, "1 2", 155, 325), assault(9000, "3 7 5", 275, 275)] +
                     fire("4 6", 300, 270, start=9000),
    },
    "rivercrossing": {
        # Fire on the PaK at the bridge, the squads over the ford on the farm.
        "fire_flank_1": fire("0 4 5 6", 380, 250, end=6000) + [
            march(5, "1 2 3", 130, 200), assault(2400, "1 2 3", 135, 295), assault(4200, "1 2 3", 175, 365),
            march(3000, "7", 382, 200), assault(4500, "7", 385, 245)],
        # Fire on the ford's MG, two squads over the ford, the third and the
        # tank on the bridge.
        "fire_flank_2": fire("0 4 6", 147, 277, end=4500) + fire("5", 380, 250, end=4500) + [
            march(5, "1 2", 100, 190), assault(2400, "1 2", 135, 295), assault(4500, "1 2", 175, 365),
            march(5, "3 7", 380, 190), assault(3600, "3 7", 385, 245)],
        "bounds_1": fire("0 4 6", 380, 250, end=6000) + fire("0 4 6", 400, 275, start=6005) + [
            caution(5, "1 2 3", 370, 150), caution(2000, "1 2 3", 380, 205), caution(4000, "1 2 3", 385, 245),
            caution(6000, "1 2 3", 385, 290), caution(2000, "7", 375, 170), caution(4000, "7", 385, 245)],
        "bounds_2": fire("4 6", 147, 277, end=4000) + fire("4 6", 187, 380, start=4005) + [
            caution(5, "1 2 3", 128, 150), caution(2000, "1 2 3", 130, 225), caution(4000, "1 2 3", 135, 295),
            caution(6000, "1 2 3", 175, 365), caution(2000, "7 5", 130, 200), caution(6000, "7 5", 385, 245)],
        "armour_1": fire("4 6", 380, 250, end=6000) + [
            march(5, "7", 385, 245), march(300, "5 1 2 3", 385, 245)],
        "armour_2": fire("0 4", 394, 265, end=6000) + [
            assault(5, "7", 385, 280), assault(150, "1 2 3 5", 385, 245)],
        "defence_1": [defend(5, "1 2 3", 350, 150), defend(5, "0 4 6 5", 330, 120), defend(5, "7", 340, 140),
                      assault(9500, "1 2 3 7", 385, 245)] + fire("4 6", 380, 250, start=9500),
        "defence_2": [defend(5, "1 2 3", 300, 180), defend(5, "0 4 6 5 7", 300, 140),
                      assault(9000, "1 2 3 7", 135, 295), assault(10500, "1 2 3 7", 175, 365)] +
                     fire("4 6", 147, 277, start=9000),
    },
    "stclair": {
        "fire_flank_1": [support(5, ARTILLERY, 205, 345), support(300, ARTILLERY, 205, 345)] +
                        fire("2 3", 205, 345, end=6000) + [
            march(5, "0 1", 260, 180), assault(2400, "0 1", 275, 275)],
        "fire_flank_2": [support(5, ARTILLERY, 280, 281)] + fire("2 3", 280, 281, end=6000) + [
            march(5, "0 1", 100, 250), assault(2400, "0 1", 205, 345), assault(4500, "0 1", 275, 275)],
        "bounds_1": [support(2000, ARTILLERY, 205, 345), support(4000, ARTILLERY, 280, 281),
                     support(4000, AIR, 280, 281)] + fire("2", 205, 345, start=2005, end=7000) + [
            caution(5, "0 1", 130, 130), caution(2000, "0 1", 200, 200), caution(4000, "0 1", 260, 250),
            caution(5500, "0 1", 275, 275), caution(2000, "2 3", 120, 120)],
        "bounds_2": [support(2000, ARTILLERY, 205, 345), support(2300, ARTILLERY, 205, 345)] +
                    fire("2 3", 205, 345, end=4000) + [
            caution(5, "0 1", 80, 180), caution(2000, "0 1", 150, 260), caution(4000, "0 1", 205, 345),
            caution(6000, "0 1", 275, 275)],
        "rush_1": [assault(5, "0 1", 275, 275), march(5, "2 3", 200, 200)],
        "rush_2": [assault(5, "0 1 3", 205, 345), march(5, "2", 150, 250), assault(3000, "0 1 3", 275, 275)],
        "defence_1": [defend(5, "0 1 2 3", 100, 100), support(9000, ARTILLERY, 275, 275),
                      assault(9000, "0 1", 275, 275)] + fire("2 3", 275, 275, start=9000),
        "defence_2": [defend(5, "0 1", 150, 150), defend(5, "2 3", 120, 130), support(7500, ARTILLERY, 205, 345),
                      assault(7500, "0 1", 205, 345), assault(9500, "0 1", 275, 275)],
    },
    "village": {
        "fire_flank_1": [support(5, ARTILLERY, 245, 165), support(300, ARTILLERY, 245, 165),
                         support(3000, AIR, 280, 236), march(5, "0 2", 195, 340), assault(3000, "0 2 3", 265, 235),
                         march(5, "1", 150, 180)] + fire("1", 265, 235, start=1505, end=7000),
        "fire_flank_2": [support(5, ARTILLERY, 280, 236), march(5, "0 2", 200, 100),
                         assault(2000, "0 2", 245, 165), assault(4000, "0 2", 265, 235), march(5, "3", 150, 150),
                         assault(4000, "3", 265, 235)] + fire("1", 245, 165, end=4000),
        "bounds_1": [caution(5, "0 2", 120, 150), caution(2000, "0 2", 180, 220), caution(4000, "0 2", 195, 295),
                     caution(6000, "0 2 3", 265, 235), caution(2000, "3", 150, 180), caution(5, "1", 100, 120),
                     support(2000, ARTILLERY, 245, 165), support(2300, ARTILLERY, 245, 165),
                     support(4000, AIR, 280, 236)] + fire("1", 245, 165, start=1505, end=6000),
        "bounds_2": [caution(5, "0 2", 100, 180), caution(2000, "0 2", 150, 290), caution(4000, "0 2", 195, 295),
                     caution(7000, "0 2", 265, 235), caution(4000, "3", 200, 250), caution(7000, "3", 265, 235),
                     support(4000, ARTILLERY, 270, 250), support(6500, ARTILLERY, 265, 235),
                     support(6500, AIR, 280, 236)] + fire("1", 265, 235, start=2005, end=8000),
        "armour_1": [support(5, ARTILLERY, 280, 236), march(5, "3", 265, 235), march(300, "0 2", 265, 235)] +
                    fire("1", 245, 165, end=6000),
        "armour_2": [assault(5, "3", 195, 295), assault(2000, "3", 265, 235), march(300, "0 2", 195, 295),
                     assault(2300, "0 2", 265, 235), support(2000, AIR, 270, 250)] + fire("1", 265, 235, end=6000),
        "defence_1": [defend(5, "0 1 2 3", 80, 90), support(9000, ARTILLERY, 265, 235),
                      assault(9000, "0 2 3", 265, 235)] + fire("1", 265, 235, start=9000),
        "defence_2": [defend(5, "0 2", 120, 150), defend(5, "1 3", 100, 130), support(7500, ARTILLERY, 245, 165),
                      assault(7500, "0 2 3", 195, 295), assault(9500, "0 2 3", 265, 235), support(9500, AIR, 280, 236)],
    },
    "vireriver": {
        "fire_flank_1": [support(5, ARTILLERY, 380, 255), support(2400, NAVAL, 370, 260),
                         march(5, "0", 130, 220), assault(2400, "0", 135, 295), assault(4000, "0", 175, 365),
                         march(5, "1 4 2", 380, 190), assault(2400, "1 4 2", 385, 245)] +
                        fire("3", 380, 255, start=1505, end=6000),
        "fire_flank_2": fire("4 3", 381, 255, end=6000) + [
            support(5, ARTILLERY, 360, 260), march(5, "0 1", 130, 210), assault(2400, "0 1", 135, 295),
            assault(4000, "0 1", 175, 365), assault(6000, "4 2", 385, 245)],
        "bounds_1": [caution(5, "0 1", 370, 150), caution(2000, "0 1", 380, 205), caution(4000, "0 1", 385, 245),
                     caution(2000, "4 2", 375, 170), caution(4000, "4 2", 385, 245),
                     support(2000, ARTILLERY, 380, 255), support(3900, ARTILLERY, 370, 260),
                     support(3900, AIR, 381, 255)],
        "bounds_2": [caution(5, "0 1", 128, 150), caution(2000, "0 1", 130, 225), caution(4000, "0 1", 135, 295),
                     caution(6000, "0 1", 175, 365), caution(6000, "4 2", 385, 245),
                     support(4000, ARTILLERY, 184, 380), support(5800, NAVAL, 380, 255)],
        "armour_1": [march(5, "4", 385, 245), march(300, "2 0 1", 385, 245), support(5, AIR, 381, 255)],
        "armour_2": [assault(5, "4", 380, 300), assault(150, "0 1 2", 385, 245), support(5, ARTILLERY, 381, 255),
                     support(1500, AIR, 360, 260)],
        "defence_1": [defend(5, "0 1 2 3 4", 340, 140), support(9500, ARTILLERY, 380, 255),
                      assault(9500, "0 1 4 2", 385, 245)],
        "defence_2": [defend(5, "0 1", 300, 180), defend(5, "2 3 4", 320, 150), support(9000, NAVAL, 380, 255),
                      assault(9000, "0 1 4", 385, 245), assault(11000, "0 1", 175, 365)],
    },
}


def script(battle, orders):
    head = open(os.path.join(HERE, "..", battle + ".txt")).read()
    head = head[head.index("[Battle]"):head.index("[End]")]
    orders = sorted(orders, key=lambda o: o[0])
    out = [head.replace("ORDERS = 0", "ORDERS = %d" % len(orders)).rstrip("\n"), ""]
    for i, (turn, cls, mode, groups, x, z, append) in enumerate(orders):
        out += ["[Order%d]" % i, "TURN = %d" % turn, "PLAYER = 0", 'CLASS = "%s"' % cls, "MODE = %d" % mode,
                "APPEND = %d" % append]
        if groups is not None:
            out += ['GROUPS = "%s"' % groups, "PRIMARY = %s" % groups.split()[0]]
        out += ["X = %s" % x, "Z = %s" % z, ""]
    return "\n".join(out + ["[End]", ""])


def main():
    for battle, plans in PLANS.items():
        os.makedirs(os.path.join(HERE, battle), exist_ok=True)
        for name, orders in plans.items():
            with open(os.path.join(HERE, battle, name + ".txt"), "w") as f:
                f.write("# The %s demo battle, plan %s (written by write-plans.py).\n" % (battle, name))
                f.write(script(battle, orders))


if __name__ == "__main__":
    main()
