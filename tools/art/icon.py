"""Renders the game's icon from its own models: the open safe with a brilliant inside and the
gloved hand reaching for it, on the page's dark tile. Writes packaging/icons/lootline-N.png for
every size the desktop and the web page use.

    blender -b --factory-startup --python tools/art/icon.py

(scripts/art --icon does this.) Cycles on the CPU, so no display or GPU is needed. Each size is
rendered on its own (not scaled down from the largest), so that the small ones stay sharp.
"""

import math
import os

import bpy
import numpy as np
from mathutils import Vector

# Blender 3.4's glTF importer still uses np.bool, which Debian's numpy no longer has.
if "bool" not in np.__dict__:
    np.bool = bool

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ART = os.path.join(ROOT, "assets", "art")
OUT = os.path.join(ROOT, "packaging", "icons")
SIZES = tuple(int(s) for s in os.environ.get("LOOTLINE_ICON_SIZES", "16 24 32 48 64 128 192 256 512").split())
TILE = (0x2b / 255, 0x30 / 255, 0x40 / 255)  # the web page's background


def game(x, y, z):
    """A point in the game's axes (x right, y up, z forward) in Blender's."""
    return Vector((-x, -z, y))


def place(name, at, turn=(0, 0, 0), scale=1.0):
    bpy.ops.import_scene.gltf(filepath=os.path.join(ART, name + ".glb"))
    obj = bpy.context.selected_objects[0]
    obj.location = game(*at)
    obj.rotation_mode = "XYZ"
    obj.rotation_euler = [math.radians(a) for a in turn]
    obj.scale = (scale, scale, scale)
    return obj


def scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj, do_unlink=True)
    place("safe-body", (0, 0, 0))
    place("brilliant", (0.05, 0.95, -0.1), turn=(15, 0, 20), scale=2.4)
    place("hand", (-0.75, 0.55, -1.1), turn=(-30, 0, 55), scale=1.6)

    cam = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    bpy.context.scene.collection.objects.link(cam)
    cam.location = game(1.6, 2.6, -4.6)
    target = game(0, 1.0, 0)
    cam.rotation_euler = (target - cam.location).to_track_quat("-Z", "Y").to_euler()
    cam.data.lens = 50
    bpy.context.scene.camera = cam

    # A key light, a fill, and one inside the safe so that the stone shines.
    for energy, where in ((900, game(2.5, 5, -4)), (300, game(-4, 3, -3)), (60, game(0.3, 1.6, -0.6))):
        light = bpy.data.objects.new("light", bpy.data.lights.new("light", "POINT"))
        light.data.energy = energy
        light.data.shadow_soft_size = 1.5
        light.location = where
        bpy.context.scene.collection.objects.link(light)
    world = bpy.context.scene.world or bpy.data.worlds.new("world")
    bpy.context.scene.world = world
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.35, 0.38, 0.45, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.6


def tile(size):
    """The rounded square behind the models (corner radius as the page's icon: 96/512), RGBA."""
    r = size * 96 / 512
    y, x = np.mgrid[0:size, 0:size] + 0.5
    dx = np.maximum(np.maximum(r - x, x - (size - r)), 0)
    dy = np.maximum(np.maximum(r - y, y - (size - r)), 0)
    alpha = np.clip(r - np.hypot(dx, dy) + 0.5, 0, 1)
    out = np.zeros((size, size, 4), np.float32)
    out[..., :3] = [c ** 2.2 for c in TILE]
    out[..., 3] = alpha
    return out


def render(size):
    s = bpy.context.scene
    s.render.engine = "CYCLES"
    s.cycles.device = "CPU"
    s.cycles.samples = 64 if size <= 64 else 128
    s.cycles.use_denoising = False
    s.render.film_transparent = True
    s.render.resolution_x = s.render.resolution_y = size
    s.render.resolution_percentage = 100
    s.render.filter_size = 1.2 if size <= 32 else 1.5
    s.view_settings.view_transform = "Standard"
    path = os.path.join(OUT, f"lootline-{size}.png")
    s.render.filepath = path
    s.render.image_settings.file_format = "PNG"
    s.render.image_settings.color_mode = "RGBA"
    bpy.ops.render.render(write_still=True)
    # The models over the tile, in linear light, then back to the file.
    img = bpy.data.images.load(path)
    px = np.array(img.pixels[:], np.float32).reshape(size, size, 4)
    lin = np.where(px[..., :3] <= 0.04045, px[..., :3] / 12.92, ((px[..., :3] + 0.055) / 1.055) ** 2.4)
    a = px[..., 3:4]
    back = tile(size)
    rgb = lin * a + back[..., :3] * (1 - a)
    alpha = np.maximum(a[..., 0], back[..., 3])
    srgb = np.where(rgb <= 0.0031308, rgb * 12.92, 1.055 * np.power(np.maximum(rgb, 0), 1 / 2.4) - 0.055)
    img.pixels[:] = np.dstack([np.clip(srgb, 0, 1), alpha]).ravel()
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()
    bpy.data.images.remove(img)
    print(f"art: icons/lootline-{size}.png {os.path.getsize(path)} bytes")


def main():
    os.makedirs(OUT, exist_ok=True)
    scene()
    for size in SIZES:
        render(size)


main()
