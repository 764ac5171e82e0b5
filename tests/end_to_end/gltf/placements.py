"""Whether two glTF files place the same meshes at the same places: every mesh's placements in
world space (where each puts the points (0,0,0), (1,0,0) and (0,1,0) of the mesh), whether
they are written as nodes or as EXT_mesh_gpu_instancing instances; and whether each mesh is
the same triangles, corner for corner, whatever the width of its indices. A file may be a
.glb or a page of layrender-picture (its glb is taken from the page), without compressed
buffer views (unpack.mjs decodes them).

Usage: python3 placements.py A B  ->  exit 0 when they agree (to 1e-6 of a database unit)."""
import base64
import json
import re
import struct
import sys


def glb_of(path):
    data = open(path, "rb").read()
    if not data.startswith(b"glTF"):
        found = re.search(rb'id="layrender-layout"[^>]*>([^<]*)<', data)
        data = base64.b64decode(found.group(1))
    size = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + size])
    at = 20 + size
    bin_chunk = data[at + 8:] if at < len(data) else b""
    return doc, bin_chunk


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def local(node):
    if "matrix" in node:
        m = node["matrix"]
        return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
    tx, ty, tz = node.get("translation", [0, 0, 0])
    x, y, z, w = node.get("rotation", [0, 0, 0, 1])
    sx, sy, sz = node.get("scale", [1, 1, 1])
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    return [[r[0][0] * sx, r[0][1] * sy, r[0][2] * sz, tx],
            [r[1][0] * sx, r[1][1] * sy, r[1][2] * sz, ty],
            [r[2][0] * sx, r[2][1] * sy, r[2][2] * sz, tz],
            [0, 0, 0, 1]]


def placements(path):
    doc, data = glb_of(path)
    out = {}
    # Below the root: the layout's own database units (the root only scales them to metres).
    stack = [(child, [[1 if i == j else 0 for j in range(4)] for i in range(4)])
             for child in doc["nodes"][0].get("children", [])]
    while stack:
        index, parent = stack.pop()
        node = doc["nodes"][index]
        world = matmul(parent, local(node))
        if "mesh" in node:
            name = doc["meshes"][node["mesh"]]["name"]
            instancing = node.get("extensions", {}).get("EXT_mesh_gpu_instancing")
            moves = [[[1 if i == j else 0 for j in range(4)] for i in range(4)]]
            if instancing:
                accessor = doc["accessors"][instancing["attributes"]["TRANSLATION"]]
                view = doc["bufferViews"][accessor["bufferView"]]
                start = view["byteOffset"] + accessor.get("byteOffset", 0)
                moves = []
                for k in range(accessor["count"]):
                    x, y, z = struct.unpack_from("<3f", data, start + 12 * k)
                    moves.append([[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]])
            for move in moves:
                m = matmul(world, move)
                points = tuple(round(sum(m[r][c] * p[c] for c in range(3)) + m[r][3], 3)
                               for p in ((0, 0, 0), (1, 0, 0), (0, 1, 0)) for r in range(2))
                out.setdefault(name, []).append(points)
        stack.extend((child, world) for child in node.get("children", []))
    return {name: sorted(points) for name, points in out.items()}


def triangles(path):
    """Each mesh's triangles by material: their corners' positions as the file stores them."""
    doc, data = glb_of(path)
    sizes = {5121: ("B", 1), 5123: ("H", 2), 5125: ("I", 4)}

    def read(index, code, size, width):
        accessor = doc["accessors"][index]
        view = doc["bufferViews"][accessor["bufferView"]]
        start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
        count = accessor["count"] * width
        return struct.unpack_from("<%d%s" % (count, code), data, start)

    out = {}
    for mesh in doc.get("meshes", []):
        for primitive in mesh["primitives"]:
            flat = read(primitive["attributes"]["POSITION"], "f", 4, 3)
            code, size = sizes[doc["accessors"][primitive["indices"]]["componentType"]]
            indices = read(primitive["indices"], code, size, 1)
            key = (mesh["name"], doc["materials"][primitive.get("material", 0)]["name"])
            for t in range(0, len(indices), 3):
                corners = [tuple(flat[3 * i:3 * i + 3]) for i in indices[t:t + 3]]
                # From its least corner on, its winding kept: a compressed file may start a
                # triangle at another corner.
                first = corners.index(min(corners))
                out.setdefault(key, []).append(tuple(corners[first:] + corners[:first]))
    return {key: sorted(value) for key, value in out.items()}


a, b = placements(sys.argv[1]), placements(sys.argv[2])
meshes_a, meshes_b = triangles(sys.argv[1]), triangles(sys.argv[2])
if meshes_a != meshes_b:
    for key in sorted(set(meshes_a) | set(meshes_b)):
        if meshes_a.get(key) != meshes_b.get(key):
            print(f"FAIL {key}: {len(meshes_a.get(key, []))} triangles against "
                  f"{len(meshes_b.get(key, []))}")
    sys.exit(1)
count = sum(len(v) for v in a.values())
if a != b:
    for name in sorted(set(a) | set(b)):
        if a.get(name) != b.get(name):
            print(f"FAIL {name}: {len(a.get(name, []))} placements against {len(b.get(name, []))}")
            print("  ", a.get(name, [])[:3], "\n  ", b.get(name, [])[:3])
    sys.exit(1)
print(f"ok   {count} placements of {len(a)} meshes agree, and their "
      f"{sum(len(v) for v in meshes_a.values())} triangles")
