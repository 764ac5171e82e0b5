"""Run by Blender: imports a glTF file and prints one line "IMPORTED {json}": the mesh objects,
the meshes they share, the triangles of those meshes (each counted once) and the box, in
metres, of every mesh object as placed. Shading is imported flat: the files carry no normals,
and Blender 3.4's guess of smooth faces fails with the numpy of Debian 12.

Usage: blender -b --factory-startup --python blender_import.py -- FILE.glb"""
import json
import sys

import bpy
from mathutils import Vector

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=sys.argv[sys.argv.index("--") + 1], import_shading="FLAT")
objects = [o for o in bpy.data.objects if o.type == "MESH"]
meshes = {o.data.name: o.data for o in objects}
low, high = [float("inf")] * 3, [float("-inf")] * 3
for o in objects:
    for corner in o.bound_box:
        p = o.matrix_world @ Vector(corner)
        for i in range(3):
            low[i] = min(low[i], p[i])
            high[i] = max(high[i], p[i])
print("IMPORTED " + json.dumps({
    "objects": len(objects),
    "meshes": len(meshes),
    "triangles": sum(len(m.polygons) for m in meshes.values()),
    "materials": sorted({s.material.name for o in objects for s in o.material_slots if s.material}),
    "min": low,
    "max": high,
}))
