"""The game's models, one function per file in assets/art/, and the palette their slots use.

Each function builds a Model in the game's axes (x right, y up, z forward; metres) and returns it.
The slot order of each model is part of the game's data: the templates under assets/art name one
material per slot, and the level look (LevelViewItem) fills fixed slots of the level pieces.
"""

import math

from meshkit import Model, hex_rgb

# name: (colour, gloss in the game's material [0..1], emission or None). The same colour goes into
# the .glb as the slot's base colour, so the file looks right in any viewer too.
PALETTE = {
    "thief-suit": ("#3d3470", 0.15, None),
    "thief-stripe": ("#f2efe6", 0.1, None),
    "skin": ("#f0b98d", 0.15, None),
    "mask": ("#16151c", 0.3, None),
    "beanie": ("#e8403a", 0.1, None),
    "sack": ("#d8b577", 0.05, None),
    "glove": ("#ffc21a", 0.35, None),
    "glove-cuff": ("#ff7a1a", 0.2, None),
    "sleeve": ("#5b47b0", 0.2, None),
    "sleeve-stripe": ("#f2efe6", 0.1, None),
    "safe-steel": ("#3f8fa8", 0.6, None),
    "safe-inside": ("#1d2633", 0.1, None),
    "safe-trim": ("#f2c230", 0.8, None),
    "safe-hub": ("#2a2f38", 0.5, None),
    "money-note": ("#5cc26b", 0.1, None),
    "money-band": ("#fff1b8", 0.1, None),
    "money-ink": ("#2f7a3e", 0.1, None),
    "clock-gold": ("#ffcc33", 0.85, None),
    "clock-face": ("#fffaf0", 0.3, None),
    "clock-hands": ("#222230", 0.2, None),
    "gem": ("#7fe3ff", 1.0, (0.06, 0.16, 0.22)),
    "police-shirt": ("#3b74e6", 0.2, None),
    "police-navy": ("#1c2a52", 0.2, None),
    "police-black": ("#121218", 0.4, None),
    "police-gold": ("#ffd24a", 0.85, None),
    "cuff-steel": ("#d3d8e2", 0.95, None),
    "cuff-dark": ("#5d6573", 0.7, None),
    "wall": ("#e9dcc4", 0.0, None),
    "obstacle": ("#d9a86c", 0.05, None),
    "floor": ("#a7b0bd", 0.05, None),
    "safe-floor": ("#b34a5a", 0.05, None),
    "final-wall-1": ("#f3e2c2", 0.0, None),
    "final-wall-2": ("#cfb690", 0.0, None),
    "final-wall-3": ("#e8c9a0", 0.0, None),
    "smoke": ("#eef1f6", 0.0, None),
    "leaf": ("#3faa4a", 0.2, None),
    "petal": ("#ff6fa8", 0.2, None),
    "pot": ("#d0643a", 0.2, None),
    "soil": ("#5a3b25", 0.0, None),
    "petal-yellow": ("#ffd23a", 0.2, None),
    "blossom-core": ("#7a4a1f", 0.1, None),
    "wood": ("#b07440", 0.15, None),
    "cushion": ("#e85d75", 0.05, None),
    "metal": ("#4a4f5a", 0.7, None),
    "book-a": ("#3a8de0", 0.1, None),
    "book-b": ("#f0a030", 0.1, None),
    "stone": ("#d9d4cc", 0.1, None),
    "stone-top": ("#9aa3ad", 0.3, None),
    "vase": ("#2fb3a0", 0.7, None),
}


def slots(*names):
    """Model slots from palette names: (name, rgb, roughness, metallic)."""
    out = []
    for n in names:
        colour, gloss, _ = PALETTE[n]
        metal = 0.6 if gloss >= 0.8 else 0.0
        out.append((n, hex_rgb(colour), 1.0 - 0.8 * gloss, metal))
    return out


# ---------------------------------------------------------------- the thief and the arm

def thief_body():
    """The thief without its right arm, feet at the origin, facing +z.
    Slots: 0 suit, 1 stripes, 2 skin, 3 mask, 4 beanie, 5 sack."""
    m = Model("thief-body", slots("thief-suit", "thief-stripe", "skin", "mask", "beanie", "sack"))
    for x in (-0.15, 0.15):
        m.box(0, (0.22, 0.78, 0.26), at=(x, 0.47, 0))
        m.box(3, (0.26, 0.12, 0.38), at=(x, 0.06, 0.05))  # shoes
    m.box(0, (0.64, 0.78, 0.42), at=(0, 1.22, 0), bevel=0.08)
    for y in (0.98, 1.18, 1.38):
        m.box(1, (0.66, 0.08, 0.44), at=(0, y, 0))
    m.cylinder(2, 0.1, 0.12, at=(0, 1.64, 0), segments=8)  # neck
    m.sphere(2, 0.27, at=(0, 1.88, 0), segments=10, rings=7)
    m.cylinder(3, 0.285, 0.13, at=(0, 1.9, 0), segments=10)  # the mask band
    m.sphere(3, 0.045, at=(-0.1, 1.9, 0.28), segments=6, rings=4)  # eyes peek out of the mask
    m.sphere(3, 0.045, at=(0.1, 1.9, 0.28), segments=6, rings=4)
    m.cylinder(4, 0.29, 0.1, at=(0, 2.0, 0), segments=10)
    m.sphere(4, 0.27, at=(0, 2.04, 0), scale=(1, 0.75, 1), segments=10, rings=5)
    m.sphere(4, 0.08, at=(0, 2.26, 0), segments=6, rings=4)  # bobble
    # Left arm, hanging, with a yellow-gloved fist drawn in the suit's dark (the bright glove is
    # kept for the hand the player steers).
    m.box(0, (0.18, 0.62, 0.2), at=(-0.42, 1.27, 0), rot=(0, 0, -8), bevel=0.05)
    m.box(1, (0.2, 0.07, 0.22), at=(-0.44, 1.12, 0), rot=(0, 0, -8))
    m.sphere(3, 0.11, at=(-0.46, 0.9, 0), segments=8, rings=5)
    # The loot sack on the back, tied at the neck.
    m.sphere(5, 0.3, at=(0.05, 1.3, -0.38), scale=(1, 1.1, 0.8), segments=8, rings=6)
    m.cylinder(5, 0.09, 0.16, at=(0.05, 1.66, -0.38), segments=8, top=0.14)
    return m


def thief_arm():
    """The thief's right upper arm, hanging down from the shoulder at the origin.
    Slots: 0 sleeve, 1 stripe."""
    m = Model("thief-arm", slots("thief-suit", "thief-stripe"))
    m.sphere(0, 0.13, at=(0, -0.02, 0), segments=8, rings=5)
    m.box(0, (0.18, 0.62, 0.2), at=(0, -0.34, 0), bevel=0.05)
    m.box(1, (0.2, 0.07, 0.22), at=(0, -0.2, 0))
    m.box(1, (0.2, 0.07, 0.22), at=(0, -0.5, 0))
    return m


def hand():
    """The gloved right hand the player steers: palm down, fingers along +z, wrist towards -z,
    centred on the origin. Slots: 0 glove, 1 cuff."""
    m = Model("hand", slots("glove", "glove-cuff"))
    m.box(0, (0.44, 0.2, 0.38), at=(0, 0, 0.02), bevel=0.07)
    for i, x in enumerate((-0.15, -0.05, 0.05, 0.15)):
        length = (0.2, 0.24, 0.23, 0.18)[i]
        m.box(0, (0.095, 0.11, length), at=(x, -0.01, 0.2 + length / 2), rot=(8, 0, 0), bevel=0.035)
    m.box(0, (0.1, 0.11, 0.2), at=(-0.25, -0.02, 0.08), rot=(0, -40, 0), bevel=0.035)  # thumb
    m.cylinder(1, 0.19, 0.14, at=(0, 0, -0.22), rot=(90, 0, 0), segments=10)
    m.torus(1, 0.19, 0.035, at=(0, 0, -0.29), rot=(90, 0, 0), segments=10, sides=5)
    return m.scaled(1.2)  # a little wider than the arm, so the hand leads it


def arm_segment():
    """One piece of the stretching arm: a sleeve from z = 0 to z = 1 (the segment stretches it
    along z to its length). Slots: 0 sleeve, 1 stripe."""
    m = Model("arm-segment", slots("sleeve", "sleeve-stripe"))
    m.cylinder(0, 0.15, 1.0, at=(0, 0, 0.5), rot=(90, 0, 0), segments=8)
    m.cylinder(1, 0.158, 0.18, at=(0, 0, 0.5), rot=(90, 0, 0), segments=8)
    return m


def arm_joint():
    """The ball that hides the seam where two arm segments meet. Slot: 0 sleeve."""
    m = Model("arm-joint", slots("sleeve"))
    m.sphere(0, 0.165, segments=8, rings=6)
    return m


# ---------------------------------------------------------------- the safe

SAFE_W, SAFE_H, SAFE_D, WALL = 2.0, 2.2, 1.4, 0.14
SAFE_FRONT = -0.4  # z of the front face, relative to the safe's origin on the floor


def safe_body():
    """The safe without its door, open at the front (towards -z), standing on the floor at the
    origin, its front face at z = -0.4. Slots: 0 steel, 1 inside, 2 trim."""
    m = Model("safe-body", slots("safe-steel", "safe-inside", "safe-trim"))
    w, h, d, t, f = SAFE_W, SAFE_H, SAFE_D, WALL, SAFE_FRONT
    base = 0.12
    zc = f + d / 2
    m.box(0, (w, t, d), at=(0, base + t / 2, zc))  # bottom
    m.box(0, (w, t, d), at=(0, h - t / 2, zc), bevel=0.03)  # top
    m.box(0, (t, h - base, d), at=(-w / 2 + t / 2, base + (h - base) / 2, zc))
    m.box(0, (t, h - base, d), at=(w / 2 - t / 2, base + (h - base) / 2, zc))
    m.box(0, (w, h - base, t), at=(0, base + (h - base) / 2, f + d - t / 2))  # back
    # Lining and a shelf, dark so the loot shows against it.
    inner_w, inner_h = w - 2 * t, h - base - 2 * t
    m.box(1, (inner_w, inner_h, 0.02), at=(0, base + t + inner_h / 2, f + d - t - 0.01))
    m.box(1, (inner_w, 0.02, d - t - 0.02), at=(0, base + t + 0.01, f + (d - t) / 2 + 0.01))
    m.box(1, (0.02, inner_h, d - t - 0.02), at=(-inner_w / 2 + 0.01, base + t + inner_h / 2, f + (d - t) / 2 + 0.01))
    m.box(1, (0.02, inner_h, d - t - 0.02), at=(inner_w / 2 - 0.01, base + t + inner_h / 2, f + (d - t) / 2 + 0.01))
    m.box(1, (inner_w, 0.06, d - t - 0.1), at=(0, 1.0, f + (d - t) / 2 + 0.05))
    # Gold feet and a rim round the front.
    for x in (-w / 2 + 0.2, w / 2 - 0.2):
        for z in (f + 0.2, f + d - 0.2):
            m.box(2, (0.22, base, 0.22), at=(x, base / 2, z))
    m.box(2, (w + 0.04, 0.06, 0.06), at=(0, h - 0.03, f - 0.01))
    m.box(2, (w + 0.04, 0.06, 0.06), at=(0, base + 0.03, f - 0.01))
    # Hinge pins on the left, where the door turns.
    for y in (0.6, 1.7):
        m.cylinder(2, 0.05, 0.22, at=(-w / 2 + 0.05, y, f - 0.06), segments=6)
    return m


def safe_door():
    """The safe's door, turning about its hinge at the origin (the left edge); the plate reaches
    +x and its front faces -z. Slots: 0 steel, 1 trim."""
    m = Model("safe-door", slots("safe-steel", "safe-trim"))
    dw, dh, dt = 1.86, 1.96, 0.12
    m.box(0, (dw, dh, dt), at=(dw / 2 + 0.02, 0, -dt / 2), bevel=0.04)
    m.box(0, (dw - 0.36, dh - 0.36, 0.05), at=(dw / 2 + 0.02, 0, -dt - 0.02))  # panel
    m.box(1, (0.08, 0.5, 0.08), at=(dw - 0.18, 0, -dt - 0.08))  # handle
    m.box(1, (0.06, 0.06, 0.1), at=(dw - 0.18, 0.2, -dt - 0.05))
    m.box(1, (0.06, 0.06, 0.1), at=(dw - 0.18, -0.2, -dt - 0.05))
    for y in (-0.5, 0.6):
        m.box(1, (0.16, 0.22, 0.05), at=(0.1, y, -dt - 0.01))  # hinge leaves
    return m


def safe_wheel():
    """The combination wheel on the door, spinning about its own z axis; faces -z.
    Slots: 0 rim and spokes, 1 hub."""
    m = Model("safe-wheel", slots("safe-trim", "safe-hub"))
    m.torus(0, 0.24, 0.035, rot=(90, 0, 0), segments=12, sides=4)
    for a in (0, 60, 120):
        m.box(0, (0.46, 0.04, 0.04), rot=(0, 0, a))
    m.cylinder(1, 0.09, 0.08, at=(0, 0, -0.02), rot=(90, 0, 0), segments=10)
    return m


# ---------------------------------------------------------------- the jewels

def money():
    """Two bundles of notes, centred on the origin. Slots: 0 notes, 1 band, 2 ink."""
    m = Model("money", slots("money-note", "money-band", "money-ink"))
    m.box(0, (0.52, 0.12, 0.28), at=(0, -0.06, 0), bevel=0.02)
    m.box(1, (0.1, 0.13, 0.29), at=(0, -0.06, 0))
    m.box(0, (0.52, 0.12, 0.28), at=(0.02, 0.065, 0.01), rot=(0, 18, 0), bevel=0.02)
    m.box(1, (0.1, 0.13, 0.29), at=(0.02, 0.065, 0.01), rot=(0, 18, 0))
    for x in (-0.17, 0.17):  # the printed ovals on the top bundle
        m.cylinder(2, 0.055, 0.01, at=(0.02 + x * 0.951, 0.127, 0.01 - x * 0.309), segments=8,
                   scale=(1.3, 1, 1), rot=(0, 18, 0), smooth=False)
    return m


def clock():
    """A gold pocket watch standing up, its face towards -z (the camera). Slots: 0 case, 1 face,
    2 hands."""
    m = Model("clock", slots("clock-gold", "clock-face", "clock-hands"))
    m.cylinder(0, 0.22, 0.1, rot=(90, 0, 0), segments=12)
    m.torus(0, 0.2, 0.03, at=(0, 0, -0.05), rot=(90, 0, 0), segments=12, sides=4)
    m.cylinder(1, 0.18, 0.02, at=(0, 0, -0.05), rot=(90, 0, 0), segments=12, smooth=False)
    m.box(2, (0.025, 0.13, 0.02), at=(0, 0.055, -0.065))
    m.box(2, (0.1, 0.025, 0.02), at=(0.04, 0, -0.065))
    for y, x in ((0.14, 0), (-0.14, 0), (0, 0.14), (0, -0.14)):
        m.box(2, (0.02, 0.02, 0.02), at=(x, y, -0.065))
    m.cylinder(0, 0.04, 0.07, at=(0, 0.25, 0), segments=8)  # crown
    m.torus(0, 0.05, 0.015, at=(0, 0.32, 0), rot=(90, 0, 0), segments=10, sides=4)
    return m


def brilliant():
    """A brilliant-cut stone, girdle at y = 0. Slot: 0 stone."""
    m = Model("brilliant", slots("gem"))
    m.gem(0, 0.25, 0.11, 0.26, 0.55, 10)
    return m


# ---------------------------------------------------------------- the police

def officer_body():
    """An officer without the right arm, hips at the origin (the body object stands 0.9 above
    the officer's feet), facing +z. Slots: 0 shirt, 1 navy, 2 skin, 3 black, 4 gold."""
    m = Model("officer-body", slots("police-shirt", "police-navy", "skin", "police-black", "police-gold"))
    for x in (-0.15, 0.15):
        m.box(1, (0.24, 0.8, 0.28), at=(x, -0.46, 0))
        m.box(3, (0.27, 0.12, 0.38), at=(x, -0.84, 0.05))
    m.box(0, (0.7, 0.78, 0.44), at=(0, 0.38, 0), bevel=0.1)
    m.box(3, (0.72, 0.1, 0.46), at=(0, 0.02, 0))  # belt
    m.box(4, (0.12, 0.08, 0.03), at=(0, 0.02, 0.235))  # buckle
    m.prism(4, [(0, 0.07), (-0.06, 0.02), (-0.04, -0.06), (0.04, -0.06), (0.06, 0.02)], 0.02,
            at=(-0.17, 0.5, 0.21))  # badge
    m.cylinder(2, 0.1, 0.12, at=(0, 0.82, 0), segments=8)
    m.sphere(2, 0.27, at=(0, 1.05, 0), segments=10, rings=7)
    m.cylinder(1, 0.29, 0.16, at=(0, 1.25, 0), segments=10)  # cap band
    m.cylinder(1, 0.3, 0.1, at=(0, 1.36, -0.02), segments=10, top=0.33, smooth=False)
    m.box(3, (0.4, 0.03, 0.2), at=(0, 1.19, 0.27), rot=(-12, 0, 0))  # visor
    m.box(4, (0.09, 0.09, 0.02), at=(0, 1.28, 0.29))  # cap badge
    m.box(0, (0.18, 0.62, 0.22), at=(-0.45, 0.38, 0), rot=(0, 0, -6), bevel=0.06)  # left arm
    m.sphere(2, 0.1, at=(-0.48, 0.02, 0), segments=8, rings=5)
    return m


def officer_arm():
    """The officer's right arm, hanging from the shoulder at the origin (it punches by turning
    about x). Slots: 0 sleeve, 1 hand."""
    m = Model("officer-arm", slots("police-shirt", "skin"))
    m.sphere(0, 0.13, segments=8, rings=5)
    m.box(0, (0.18, 0.62, 0.22), at=(0, -0.32, 0), bevel=0.06)
    m.sphere(1, 0.11, at=(0, -0.68, 0), segments=8, rings=5)
    return m


def handcuffs():
    """Two rings side by side at x = +-0.22, y = 0.25, round the z axis, and the chain between.
    Slots: 0 steel, 1 lock and chain."""
    m = Model("handcuffs", slots("cuff-steel", "cuff-dark"))
    for x in (-0.22, 0.22):
        m.torus(0, 0.17, 0.035, at=(x, 0.25, 0), rot=(90, 0, 0), segments=12, sides=5)
        m.box(1, (0.1, 0.09, 0.07), at=(x * 0.45, 0.25, 0))
    for i, x in enumerate((-0.03, 0.03)):
        m.torus(1, 0.03, 0.01, at=(x, 0.25, 0), rot=(90 if i else 0, 0, 90), segments=8, sides=4)
    return m


# ---------------------------------------------------------------- the level's pieces
# Single-material kinds keep one slot, so that the level look colours the whole piece. Pieces
# that replace a box keep its size and its centre on the object.

def wall():
    """A side wall, 0.3 x 1.5 x 56, centred (the box it replaces). Slot: 0 wall."""
    m = Model("wall", slots("wall"))
    m.box(0, (0.26, 1.36, 56), at=(0, -0.05, 0), bevel=0.02)
    m.box(0, (0.3, 0.14, 56), at=(0, 0.68, 0), bevel=0.03)  # coping
    m.box(0, (0.3, 0.1, 56), at=(0, -0.7, 0))  # skirting
    return m


def obstacle():
    """An obstacle piece, a unit block centred (templates scale it to about 2 x 1.2 x 0.4), with
    a lid and a foot. Slot: 0 obstacle."""
    m = Model("obstacle", slots("obstacle"))
    m.box(0, (0.94, 0.8, 0.86), at=(0, -0.02, 0))
    m.box(0, (1.0, 0.1, 1.0), at=(0, 0.45, 0), bevel=0.02)
    m.box(0, (1.0, 0.08, 1.0), at=(0, -0.46, 0))
    return m


def floor():
    """The corridor floor, 6 x 0.1 x 56, centred. Slot: 0 floor."""
    m = Model("floor", slots("floor"))
    m.box(0, (6, 0.1, 56), bevel=0.03)
    return m


def safe_floor():
    """The floor under the safe, 6 x 0.1 x 4, centred: a raised mat with a stepped edge.
    Slot: 0 safe floor."""
    m = Model("safe-floor", slots("safe-floor"))
    m.box(0, (6, 0.06, 4), at=(0, -0.02, 0))
    m.box(0, (5.4, 0.1, 3.4), at=(0, 0, 0), bevel=0.04)
    return m


def final_wall_1():
    """The end wall behind the safe, 7 wide, 3 high, 0.3 deep, standing on the origin, with an
    arched niche. Slot: 0."""
    m = Model("final-wall-1", slots("final-wall-1"))
    m.box(0, (7, 0.3, 0.4), at=(0, 0.15, 0))
    m.box(0, (2.3, 2.7, 0.3), at=(-2.35, 1.35, 0))
    m.box(0, (2.3, 2.7, 0.3), at=(2.35, 1.35, 0))
    m.box(0, (2.4, 0.7, 0.3), at=(0, 2.35, 0))
    m.box(0, (2.4, 2.0, 0.1), at=(0, 1.0, 0.12))  # the niche's back
    m.box(0, (7.2, 0.25, 0.45), at=(0, 2.83, 0), bevel=0.04)  # cornice
    for x in (-1.2, 1.2):
        m.box(0, (0.2, 2.2, 0.42), at=(x, 1.25, -0.02))  # pilasters by the niche
    return m


def final_wall_2():
    """A pillar of the end room, 0.7 square, 3 high, on the origin. Slot: 0."""
    m = Model("final-wall-2", slots("final-wall-2"))
    m.box(0, (0.8, 0.25, 0.8), at=(0, 0.125, 0), bevel=0.04)
    m.cylinder(0, 0.26, 2.5, at=(0, 1.5, 0), segments=10)
    m.box(0, (0.8, 0.25, 0.8), at=(0, 2.875, 0), bevel=0.04)
    return m


def final_wall_3():
    """A side wall of the end room with two windows, 4 long (along z), 3 high, 0.3 thick, on
    the origin. Slot: 0."""
    m = Model("final-wall-3", slots("final-wall-3"))
    m.box(0, (0.3, 1.0, 4), at=(0, 0.5, 0))
    m.box(0, (0.3, 0.8, 4), at=(0, 2.6, 0))
    for z in (-1.75, 0, 1.75):
        m.box(0, (0.3, 1.2, 0.5), at=(0, 1.6, z))
    m.box(0, (0.4, 0.08, 4.1), at=(0, 1.02, -0.02))  # sills
    return m


def smoke():
    """A puff of smoke, about 1 across, resting on the origin. Slot: 0."""
    m = Model("smoke", slots("smoke"))
    for at, r in (((0, 0.35, 0), 0.35), ((0.32, 0.25, 0.05), 0.25), ((-0.3, 0.22, -0.05), 0.24),
                  ((0.1, 0.62, -0.05), 0.25), ((-0.12, 0.28, 0.25), 0.22), ((0.05, 0.25, -0.28), 0.22)):
        m.blob(0, r, at=at)
    return m


def flower_1():
    """A round pot with a pink-flowered bush, on the origin. The level look paints the pot in
    slot 2. Slots: 0 leaves, 1 petals, 2 pot, 3 soil."""
    m = Model("flower-1", slots("leaf", "petal", "pot", "soil"))
    m.cylinder(2, 0.24, 0.46, at=(0, 0.23, 0), top=0.3, segments=10)
    m.torus(2, 0.3, 0.045, at=(0, 0.46, 0), segments=10, sides=5)
    m.cylinder(3, 0.27, 0.02, at=(0, 0.44, 0), segments=10, smooth=False)
    for at, s in (((0, 0.72, 0), 0.27), ((0.17, 0.6, 0.06), 0.2), ((-0.16, 0.62, -0.08), 0.2)):
        m.blob(0, s, at=at)
    for at in ((0.12, 0.88, -0.14), (-0.18, 0.8, -0.06), (0.05, 0.98, 0.02), (0.26, 0.66, -0.06),
               (-0.06, 0.7, -0.27)):
        m.sphere(1, 0.075, at=at, segments=6, rings=4)
    return m


def flower_2():
    """A square planter with two sunflowers, on the origin. The level look paints the planter in
    slot 0. Slots: 0 planter, 1 soil, 2 stems and leaves, 3 petals, 4 flower centres."""
    m = Model("flower-2", slots("pot", "soil", "leaf", "petal-yellow", "blossom-core"))
    m.box(0, (0.5, 0.4, 0.5), at=(0, 0.2, 0), bevel=0.03)
    m.box(0, (0.56, 0.06, 0.56), at=(0, 0.41, 0))
    m.box(1, (0.44, 0.02, 0.44), at=(0, 0.43, 0))
    for x, h, tilt in ((-0.08, 0.7, -8), (0.1, 0.55, 10)):
        top = 0.43 + h
        m.cylinder(2, 0.02, h, at=(x, 0.43 + h / 2, 0), segments=5, smooth=False)
        m.box(2, (0.16, 0.02, 0.07), at=(x + 0.07, 0.43 + h * 0.45, 0), rot=(0, 0, 25), bevel=0.0)
        m.cylinder(4, 0.07, 0.05, at=(x, top, -0.02), rot=(90 + tilt, 0, 0), segments=8, smooth=False)
        star = [(0.15 * (1 if k % 2 == 0 else 0.6) * math.cos(math.pi * k / 8),
                 0.15 * (1 if k % 2 == 0 else 0.6) * math.sin(math.pi * k / 8)) for k in range(16)]
        m.prism(3, star, 0.02, at=(x, top, -0.01), rot=(tilt, 0, 0))
    return m


def db_1():
    """A bench: frame, cushion, legs. Slots: 0 frame, 1 cushion, 2 legs. On the origin, 1.6 wide."""
    m = Model("db-1", slots("wood", "cushion", "metal"))
    m.box(0, (1.6, 0.1, 0.55), at=(0, 0.42, 0))
    m.box(0, (1.6, 0.45, 0.08), at=(0, 0.72, 0.26))
    m.box(1, (1.5, 0.1, 0.48), at=(0, 0.52, -0.02), bevel=0.04)
    m.box(1, (1.5, 0.3, 0.08), at=(0, 0.78, 0.2), bevel=0.03)
    for x in (-0.7, 0.7):
        for z in (-0.2, 0.2):
            m.box(2, (0.07, 0.37, 0.07), at=(x, 0.185, z))
    return m


def db_2():
    """A low bookcase: case, blue books, orange books. Slots: 0 case, 1 books, 2 books. On the
    origin, 1.4 wide, 1.3 high."""
    m = Model("db-2", slots("wood", "book-a", "book-b"))
    w, h, d, t = 1.4, 1.3, 0.4, 0.06
    m.box(0, (t, h, d), at=(-w / 2 + t / 2, h / 2, 0))
    m.box(0, (t, h, d), at=(w / 2 - t / 2, h / 2, 0))
    for y in (t / 2, h / 2, h - t / 2):
        m.box(0, (w, t, d), at=(0, y, 0))
    m.box(0, (w, h, 0.03), at=(0, h / 2, d / 2 - 0.015))
    x = -w / 2 + t + 0.02
    for i, (wide, tall) in enumerate(((0.08, 0.46), (0.1, 0.5), (0.07, 0.42), (0.09, 0.48), (0.1, 0.44),
                                      (0.08, 0.5), (0.09, 0.4))):
        m.box(1 + i % 2, (wide * 1.4, tall, 0.28), at=(x + wide * 0.7, t + tall / 2, -0.02))
        m.box(2 - i % 2, (wide, tall * 0.9, 0.28), at=(x + wide * 0.7, h / 2 + t / 2 + tall * 0.45, -0.02))
        x += wide * 1.4 + 0.02
    return m


def db_3():
    """A pedestal with a vase: pedestal, its top, the vase. Slots: 0 pedestal, 1 top, 2 vase.
    On the origin, 1.5 high."""
    m = Model("db-3", slots("stone", "stone-top", "vase"))
    m.box(0, (0.6, 0.12, 0.6), at=(0, 0.06, 0))
    m.box(0, (0.45, 0.9, 0.45), at=(0, 0.57, 0), bevel=0.03)
    m.box(1, (0.62, 0.1, 0.62), at=(0, 1.07, 0), bevel=0.03)
    m.cylinder(2, 0.1, 0.12, at=(0, 1.18, 0), segments=10, top=0.17)
    m.sphere(2, 0.2, at=(0, 1.33, 0), scale=(1, 0.85, 1), segments=10, rings=7)
    m.cylinder(2, 0.08, 0.16, at=(0, 1.54, 0), segments=10, top=0.12)
    return m


MODELS = {
    "thief-body": thief_body, "thief-arm": thief_arm, "hand": hand, "arm-segment": arm_segment,
    "arm-joint": arm_joint, "safe-body": safe_body, "safe-door": safe_door, "safe-wheel": safe_wheel,
    "money": money, "clock": clock, "brilliant": brilliant, "officer-body": officer_body,
    "officer-arm": officer_arm, "handcuffs": handcuffs, "wall": wall, "obstacle": obstacle,
    "floor": floor, "safe-floor": safe_floor, "final-wall-1": final_wall_1,
    "final-wall-2": final_wall_2, "final-wall-3": final_wall_3, "smoke": smoke,
    "flower-1": flower_1, "flower-2": flower_2, "db-1": db_1, "db-2": db_2, "db-3": db_3,
}
