"""Remakes the game's models: every .glb in assets/art/ and the material files of their slots.

    blender -b --factory-startup --python tools/art/build.py [-- NAME ...]

(scripts/art does this.) With names, only those models are made; the materials are always
written, from the one palette in models.py.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import models  # noqa: E402  (after the path is set)

OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "art"))


def write_materials():
    folder = os.path.join(OUT, "materials")
    os.makedirs(folder, exist_ok=True)
    for name, (colour, gloss, emission) in sorted(models.PALETTE.items()):
        material = {"name": name, "color": colour, "gloss": gloss}
        if emission:
            material["emission"] = list(emission)
        with open(os.path.join(folder, name + ".json"), "w") as f:
            f.write(json.dumps(material) + "\n")


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    unknown = [n for n in argv if n not in models.MODELS]
    if unknown:
        raise SystemExit(f"no such model: {', '.join(unknown)} (models: {', '.join(models.MODELS)})")
    write_materials()
    for name, make in models.MODELS.items():
        if argv and name not in argv:
            continue
        path = os.path.join(OUT, name + ".glb")
        make().save(path)
        print(f"art: {name}.glb {os.path.getsize(path)} bytes")


main()
