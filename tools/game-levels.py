#!/usr/bin/env python3
"""The game's level catalogue: remakes the obstacle layout of every level with lootline-author
(each level's seed and row count below) and the input script of a won round on each level
(assets/game/routes/levelNN.json: the default style's finger, steering round the rows and out of
the officers' sight), and the lost round's script (routes/lost.json: into the first officer).

    tools/game-levels.py AUTHOR_BINARY            # lay out again and write the routes
    tools/game-levels.py AUTHOR_BINARY --new      # also rewrite each level's hand-made part
    tools/game-levels.py AUTHOR_BINARY --new 2,5  # ... of these levels only (numbers from 1)

--new writes a level's floor, look, decoration, officers and jewels afresh, by the generator's rules
(game/generate, through `lootline-author --compose`: officers where a route past them exists but the
plain route would be seen, jewels on the route); without it only the layout (side walls, rows) is
laid out again and the routes are planned from the files as they are. The rules of a level are the
generator's alone; this script keeps the campaign's table and plans the routes of its input scripts.
"""
import json
import math
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")
SCENE = "game/runner.json"

# level: seed, rows kept of ten, look, officers as (sight range, speed), jewels
LEVELS = [
    (11, 4, "museum", [], 3),
    (28, 5, "mansion", [], 4),
    (37, 6, "vault", [(3.0, 5.5)], 4),
    (41, 6, "gallery", [(3.2, 5.8)], 4),
    (53, 7, "museum", [(3.4, 6.0)], 5),
    (67, 7, "mansion", [(3.2, 6.0), (3.2, 6.0)], 5),
    (71, 8, "vault", [(3.4, 6.2), (3.4, 6.2)], 5),
    (83, 8, "gallery", [(3.6, 6.4), (3.4, 6.4)], 6),
    (97, 9, "museum", [(3.6, 6.5), (3.6, 6.5)], 6),
    (102, 9, "mansion", [(3.6, 6.6), (3.4, 6.6), (3.4, 6.6)], 6),
    (114, 10, "vault", [(3.8, 6.8), (3.6, 6.8), (3.4, 6.8)], 7),
    (127, 10, "gallery", [(4.0, 7.0), (3.8, 7.0), (3.6, 7.0)], 7),
]
LOST_LEVEL = 2  # index: the first level with an officer

# look: materials (colour, gloss) by part (the ambient light of each look is in assets/game/endless.json)
LOOKS = {
    "museum": dict(floor=("#9aa0aa", 0.2), wall=("#c9c0b0", 0), safeFloor=("#55606e", 0), smoke=("#dfe4ea", 0),
                   final1=("#8d8478", 0), final2=("#a89c88", 0.2), final3=("#6e665c", 0),
                   db=[("#7fb2c8", 0.9), ("#3b3f47", 0.3), ("#c9a84a", 0.7)], pot=("#b5542f", 0.2)),
    "mansion": dict(floor=("#5e3a22", 0.3), wall=("#efe4cf", 0), safeFloor=("#6b2a2a", 0), smoke=("#f3e6d8", 0),
                    final1=("#7a4a2e", 0.2), final2=("#d9c8a6", 0.2), final3=("#5c3520", 0),
                    db=[("#8c5a34", 0.4), ("#c74b4b", 0.2), ("#e8d59a", 0.6)], pot=("#d9d2c3", 0.5)),
    "vault": dict(floor=("#4e5a66", 0.5), wall=("#7c8a96", 0.6), safeFloor=("#2b3440", 0.4), smoke=("#b9d6e0", 0),
                  final1=("#3e4852", 0.6), final2=("#9aa6b0", 0.8), final3=("#2e353d", 0.5),
                  db=[("#d6a23a", 0.8), ("#28303a", 0.5), ("#b0bac4", 0.9)], pot=("#5e6b78", 0.6)),
    "gallery": dict(floor=("#ece8e0", 0.4), wall=("#b9474a", 0.1), safeFloor=("#3a2f4a", 0.2), smoke=("#f0dcf0", 0),
                    final1=("#5a3d6e", 0.2), final2=("#f0ece4", 0.3), final3=("#402a50", 0),
                    db=[("#f4f0e8", 0.3), ("#2d6d8c", 0.4), ("#e0b030", 0.7)], pot=("#2f8a8a", 0.3)),
}

HAND_Z0, SPEED, PRESS_FRAME, DT = -11.5, 5.0, 300, 1.0 / 120
LANES = [-2.5, 0.0, 2.5]  # where the hand passes a row: the outer lanes hug the side walls
PX_PER_FRAME = 6  # finger speed while changing lanes
UNITS_PER_PX = 15.0 / 540  # the Runner drag: a screen's width is 15 units
ROW_BAND = 0.2 + 0.35 + 0.2  # half a row's depth, the hand's clearance and a margin
SIGHT_MARGIN = 0.5
SAFE_NEAR_Z = 38.8


def mat_path(look, part):
    return "game/materials/%s-%s.json" % (look, part)


def write_looks():
    for look, m in LOOKS.items():
        parts = {k: m[k] for k in ("floor", "wall", "safeFloor", "smoke", "final1", "final2", "final3", "pot")}
        for i, v in enumerate(m["db"]):
            parts["db%d" % (i + 1)] = v
        for part, (colour, gloss) in parts.items():
            entry = {"name": "%s-%s" % (look, part), "color": colour}
            if gloss:
                entry["gloss"] = gloss
            if part == "smoke":
                entry = {"name": entry["name"], "color": colour + "b0", "transparent": True, "lit": False}
            with open(os.path.join(ASSETS, mat_path(look, part)), "w") as f:
                f.write(json.dumps(entry) + "\n")


def compact(v):
    return json.dumps(v, separators=(", ", ": "))


# ---- reading a level ----

def level_path(n):
    return "game/levels/level%02d.json" % (n + 1)


def read_level(n):
    with open(os.path.join(ASSETS, level_path(n))) as f:
        j = json.load(f)
    rows, officers = [], []
    for c in j["children"]:
        kinds = [k.get("component", k.get("type")) for k in c.get("components", [])]
        if "ObstructionController" in kinds:
            rows.append((c["position"][0], c["position"][2], c["scale"][0]))
        if c.get("template") == "game/prefabs/officer.json":
            sight = 5.0
            for s in c.get("set", []):
                sight = s["fields"].get("showDistance", sight)
            officers.append((c["position"][0], c["position"][2], sight))
    return j, sorted(rows, key=lambda r: r[1]), officers


# ---- the route ----

def blocked_lane(row):
    return min(range(3), key=lambda i: abs(LANES[i] - row[0]))


def segment(x0, x1, z_start, z_end):
    """Points (x, z) of the hand from z_start to z_end, turning from x0 to x1 at once."""
    pts, x, z = [], x0, z_start
    step = PX_PER_FRAME * UNITS_PER_PX
    dz = SPEED * DT
    while z < z_end:
        if abs(x1 - x) > 1e-6:
            x += max(-step, min(step, x1 - x))
        pts.append((x, z))
        z += dz
    return pts


def seen(points, officers):
    return any(math.hypot(x - ox, z - oz) <= s + SIGHT_MARGIN for (x, z) in points for (ox, oz, s) in officers)


def plan(rows, officers, seek=None):
    """Lanes at each row (indices) with the fewest lane changes that keeps out of every officer's
    sight; with `seek` an officer, the route runs at it instead (at its z, the lane nearest it)."""
    starts = [HAND_Z0] + [r[1] + ROW_BAND for r in rows]
    best = {1: (0, [])}  # lane index -> (changes, lanes so far); the hand starts in the middle
    for i, row in enumerate(rows + [None]):
        nxt = {}
        z_end = row[1] - ROW_BAND if row else SAFE_NEAR_Z
        for a, (cost, lanes) in best.items():
            choices = [1] if row is None else [b for b in range(3) if b != blocked_lane(row)]
            for b in choices:
                pts = segment(LANES[a], LANES[b], starts[i], z_end + 2 * ROW_BAND)
                if seek is None and seen(pts, officers):
                    continue
                c = cost + abs(a - b)
                if seek is not None and starts[i] <= seek[1] <= z_end + 2 * ROW_BAND:
                    c += 10 * abs(LANES[b] - seek[0])
                if b not in nxt or c < nxt[b][0]:
                    nxt[b] = (c, lanes + [b])
        best = nxt
        if not best:
            return None
    return best[1][1]


def script(rows, lanes, extra=()):
    """The finger: down in the middle when the start screen shows, then a lane change right after
    each row (6 pixels a frame), held down to the end."""
    events = [{"frame": PRESS_FRAME, "pointer": "down", "x": 270, "y": 300},
              {"frame": PRESS_FRAME + 1, "pointer": "move", "x": 270, "y": 301}]
    px, x = 270.0, 0.0
    starts = [HAND_Z0] + [r[1] + ROW_BAND for r in rows]
    for i, b in enumerate(lanes):
        target = LANES[b]
        if abs(target - x) < 1e-6:
            continue
        frame = PRESS_FRAME - 1 + math.ceil((starts[i] - HAND_Z0) / (SPEED * DT)) + 1
        frame = max(frame, PRESS_FRAME + 2)
        total = (target - x) / UNITS_PER_PX
        n = math.ceil(abs(total) / PX_PER_FRAME)
        for k in range(1, n + 1):
            events.append({"frame": frame + k - 1, "pointer": "move", "x": round(px + total * k / n, 3), "y": 301})
        px += total
        x = target
    events += list(extra)
    return {"screen": [540, 960], "events": events}


def write_script(path, s):
    with open(os.path.join(ASSETS, path), "w") as f:
        f.write('{"screen": [540, 960],\n "events": [\n  ' + ",\n  ".join(compact(e) for e in s["events"]) + "]}\n")


# ---- a level's hand-made part ----

def write_new(n, seed, rows_kept, look, officers, jewels, author):
    """The whole level afresh by the generator's rules, then laid out."""
    args = [author, level_path(n), "--compose", "--seed", str(seed), "--rows", str(rows_kept), "--look", look,
            "--jewels", str(jewels), "--scene", SCENE, "--assets", ASSETS]
    if officers:
        args += ["--officers", ",".join("%g:%g" % o for o in officers)]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def plan_rows(n, seed, rows_kept, author):
    """The rows a layout would give, read from a dry run."""
    out = subprocess.run([author, level_path(n), "--seed", str(seed), "--rows", str(rows_kept), "--scene", SCENE,
                          "--assets", ASSETS, "--dry-run"], check=True, stdout=subprocess.PIPE).stdout
    rows = []
    for c in json.loads(out)["children"]:
        if any(k.get("component", k.get("type")) == "ObstructionController" for k in c.get("components", [])):
            rows.append((c["position"][0], c["position"][2], c["scale"][0]))
    return sorted(rows, key=lambda r: r[1])


def layout(n, seed, rows_kept, author):
    subprocess.run([author, level_path(n), "--seed", str(seed), "--rows", str(rows_kept), "--scene", SCENE,
                    "--assets", ASSETS], check=True, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    author, args = sys.argv[1], sys.argv[2:]
    new = set()
    if "--new" in args:
        at = args.index("--new")
        which = args[at + 1] if at + 1 < len(args) else ""
        new = {int(v) - 1 for v in which.split(",")} if which else set(range(len(LEVELS)))
        write_looks()
    for n, (seed, rows_kept, look, officers, jewels) in enumerate(LEVELS):
        if n >= 1 and not any(blocked_lane(r) == 1 for r in plan_rows(n, seed, rows_kept, author)):
            raise SystemExit("level %d (seed %d): no row blocks the middle lane, so a straight run wins it" % (n + 1, seed))
        if n in new:
            write_new(n, seed, rows_kept, look, officers, jewels, author)
        else:
            layout(n, seed, rows_kept, author)
        _, rows, placed = read_level(n)
        lanes = plan(rows, placed)
        if lanes is None:
            raise SystemExit("%s: no route round the rows out of the officers' sight" % level_path(n))
        write_script("game/routes/level%02d.json" % (n + 1), script(rows, lanes))
        if n == LOST_LEVEL:
            lanes = plan(rows, placed, seek=placed[0])
            write_script("game/routes/lost.json", script(rows, lanes))
    with open(os.path.join(ASSETS, "game/levels.json"), "w") as f:
        f.write('{\n  "levels": [\n' + ",\n".join('    {"currentPath": "%s"}' % level_path(n) for n in range(len(LEVELS))) +
                "\n  ]\n}\n")


if __name__ == "__main__":
    main()
