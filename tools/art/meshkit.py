"""Small helpers for building low-poly models with bmesh and writing them as .glb files.

Everything here is written in the game's axes: x to the right, y up, z forward (down the
corridor), in metres. Blender is z-up and right-handed; `Model.save` maps the game's axes into
Blender's so that the glTF exporter (y-up) and our loader (which mirrors x) bring every vertex back
to where it was written here.

A model is one mesh with one material per slot; slot i is the i-th material given to `Model`, and
the game's renderer paints sub-mesh i with its material list's entry i. A slot no face uses would
vanish from the file and shift every slot after it, so `save` refuses that.
"""

import math

import bmesh
import bpy
from mathutils import Matrix, Vector

# game (x, y, z) -> Blender (-x, -z, y). A reflection, so faces are reversed after it.
GAME_TO_BLENDER = Matrix(((-1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))


def rotation(x=0.0, y=0.0, z=0.0):
    """Euler degrees applied z, then x, then y, as in the game's own data."""
    return (Matrix.Rotation(math.radians(y), 4, "Y") @ Matrix.Rotation(math.radians(x), 4, "X")
            @ Matrix.Rotation(math.radians(z), 4, "Z"))


def placement(at=(0, 0, 0), rot=(0, 0, 0), scale=(1, 1, 1)):
    return Matrix.Translation(Vector(at)) @ rotation(*rot) @ Matrix.Diagonal(Vector((*scale, 1)))


class Model:
    def __init__(self, name, slots):
        """`slots`: (name, (r, g, b), roughness, metallic) per material slot, in slot order."""
        self.name = name
        self.slots = slots
        self.bm = bmesh.new()

    # -- parts: each returns nothing; `slot` is an index into `slots` --

    def _finish(self, geom_verts, slot, smooth, matrix):
        bmesh.ops.transform(self.bm, matrix=matrix, verts=geom_verts)
        faces = {f for v in geom_verts for f in v.link_faces}
        for f in faces:
            f.material_index = slot
            f.smooth = smooth

    def box(self, slot, size, at=(0, 0, 0), rot=(0, 0, 0), bevel=0.0):
        ret = bmesh.ops.create_cube(self.bm, size=1.0)
        verts = ret["verts"]
        if bevel > 0:
            # Chamfer in the box's own size, then scale: keep the chamfer even on long boxes.
            bmesh.ops.scale(self.bm, vec=Vector(size), verts=verts)
            edges = list({e for v in verts for e in v.link_edges})
            res = bmesh.ops.bevel(self.bm, geom=verts + edges, offset=bevel, segments=1,
                                  affect="EDGES", profile=0.5)
            verts = list({v for f in res["faces"] for v in f.verts} | set(verts))
            verts = [v for v in verts if v.is_valid]
            self._finish(verts, slot, False, placement(at, rot))
        else:
            self._finish(verts, slot, False, placement(at, rot, size))

    def cylinder(self, slot, radius, height, at=(0, 0, 0), rot=(0, 0, 0), segments=10, top=None,
                 smooth=True, scale=(1, 1, 1)):
        """Axis along y, centred; `top` is the top radius (a cone or a taper)."""
        ret = bmesh.ops.create_cone(self.bm, cap_ends=True, cap_tris=False, segments=segments,
                                    radius1=radius, radius2=radius if top is None else top,
                                    depth=height)
        # create_cone builds along z: turn it onto y.
        bmesh.ops.rotate(self.bm, verts=ret["verts"], cent=(0, 0, 0),
                         matrix=Matrix.Rotation(math.radians(-90), 3, "X"))
        self._finish(ret["verts"], slot, smooth, placement(at, rot, scale))

    def sphere(self, slot, radius, at=(0, 0, 0), rot=(0, 0, 0), scale=(1, 1, 1), segments=10,
               rings=6, smooth=True):
        ret = bmesh.ops.create_uvsphere(self.bm, u_segments=segments, v_segments=rings,
                                        radius=radius)
        self._finish(ret["verts"], slot, smooth, placement(at, rot, scale))

    def blob(self, slot, radius, at=(0, 0, 0), scale=(1, 1, 1), subdivisions=1, smooth=False):
        ret = bmesh.ops.create_icosphere(self.bm, subdivisions=subdivisions, radius=radius)
        self._finish(ret["verts"], slot, smooth, placement(at, (0, 0, 0), scale))

    def torus(self, slot, radius, tube, at=(0, 0, 0), rot=(0, 0, 0), segments=14, sides=6,
              scale=(1, 1, 1)):
        """A ring round the y axis."""
        grid = []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            row = []
            for j in range(sides):
                b = 2 * math.pi * j / sides
                r = radius + tube * math.cos(b)
                row.append(self.bm.verts.new((r * math.cos(a), tube * math.sin(b), r * math.sin(a))))
            grid.append(row)
        for i in range(segments):
            for j in range(sides):
                a, b = grid[i][j], grid[(i + 1) % segments][j]
                c, d = grid[(i + 1) % segments][(j + 1) % sides], grid[i][(j + 1) % sides]
                self.bm.faces.new((a, d, c, b))
        verts = [v for row in grid for v in row]
        self._finish(verts, slot, True, placement(at, rot, scale))

    def prism(self, slot, outline, depth, at=(0, 0, 0), rot=(0, 0, 0)):
        """A flat shape: `outline` is (x, y) points counter-clockwise seen from -z, extruded
        `depth` along +z from z = 0."""
        front = [self.bm.verts.new((x, y, 0)) for x, y in outline]
        back = [self.bm.verts.new((x, y, depth)) for x, y in outline]
        n = len(outline)
        self.bm.faces.new(list(reversed(front)))
        self.bm.faces.new(back)
        for i in range(n):
            j = (i + 1) % n
            self.bm.faces.new((front[i], front[j], back[j], back[i]))
        self._finish(front + back, slot, False, placement(at, rot))

    def gem(self, slot, radius, crown, pavilion, table, facets, at=(0, 0, 0)):
        """A cut stone: girdle at y = 0, table on top, point below."""
        top = [self.bm.verts.new((radius * table * math.cos(2 * math.pi * (i + 0.5) / facets), crown,
                                  radius * table * math.sin(2 * math.pi * (i + 0.5) / facets)))
               for i in range(facets)]
        girdle = [self.bm.verts.new((radius * math.cos(2 * math.pi * i / facets), 0,
                                     radius * math.sin(2 * math.pi * i / facets)))
                  for i in range(facets)]
        tip = self.bm.verts.new((0, -pavilion, 0))
        self.bm.faces.new(list(reversed(top)))
        for i in range(facets):
            j = (i + 1) % facets
            self.bm.faces.new((girdle[i], top[i], girdle[j]))
            self.bm.faces.new((girdle[j], top[i], top[j]))
            self.bm.faces.new((girdle[j], tip, girdle[i]))
        self._finish(top + girdle + [tip], slot, False, placement(at))

    def scaled(self, factor):
        """Scales everything built so far about the origin."""
        bmesh.ops.scale(self.bm, vec=Vector((factor, factor, factor)), verts=self.bm.verts)
        return self

    # -- output --

    def save(self, path):
        used = {f.material_index for f in self.bm.faces}
        missing = [self.slots[i][0] for i in range(len(self.slots)) if i not in used]
        if missing:
            raise SystemExit(f"{self.name}: slots no face uses: {missing}")
        bmesh.ops.remove_doubles(self.bm, verts=self.bm.verts, dist=1e-5)
        bmesh.ops.transform(self.bm, matrix=GAME_TO_BLENDER, verts=self.bm.verts)
        bmesh.ops.reverse_faces(self.bm, faces=self.bm.faces)
        for obj in list(bpy.data.objects):
            bpy.data.objects.remove(obj, do_unlink=True)
        mesh = bpy.data.meshes.new(self.name)
        self.bm.to_mesh(mesh)
        self.bm.free()
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = math.radians(50)
        obj = bpy.data.objects.new(self.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        for name, rgb, rough, metal in self.slots:
            mat = bpy.data.materials.get(name) or bpy.data.materials.new(name)
            mat.use_nodes = True
            bsdf = mat.node_tree.nodes["Principled BSDF"]
            bsdf.inputs["Base Color"].default_value = (*srgb_to_linear(rgb), 1)
            bsdf.inputs["Roughness"].default_value = rough
            bsdf.inputs["Metallic"].default_value = metal
            mesh.materials.append(mat)
        bpy.ops.object.select_all(action="DESELECT")
        obj.select_set(True)
        bpy.context.view_layer.objects.active = obj
        bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", use_selection=True,
                                  export_texcoords=False, export_normals=True, export_colors=False,
                                  export_apply=True, export_yup=True, export_animations=False,
                                  export_extras=False, export_cameras=False, export_lights=False)


def srgb_to_linear(rgb):
    def one(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return tuple(one(c) for c in rgb)


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255 for i in (0, 2, 4))
