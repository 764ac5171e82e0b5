"""What a binary glTF file says it holds: its mesh nodes, meshes, triangles, material names
and the name of its scene (the top structure). Usage: python3 glb_counts.py FILE.glb"""
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
magic, version, length = struct.unpack("<4sII", data[:12])
assert magic == b"glTF" and version == 2 and length == len(data), "not a whole glTF 2.0 file"
size, kind = struct.unpack("<I4s", data[12:20])
assert kind == b"JSON"
doc = json.loads(data[20:20 + size])
accessors = doc.get("accessors", [])
print(json.dumps({
    "objects": sum(1 for n in doc["nodes"] if "mesh" in n),
    "meshes": len(doc.get("meshes", [])),
    "triangles": sum(accessors[p["indices"]]["count"] // 3
                     for m in doc.get("meshes", []) for p in m["primitives"]),
    "materials": sorted(m["name"] for m in doc.get("materials", [])),
    "top": doc["scenes"][doc.get("scene", 0)]["name"],
}))
