#!/usr/bin/env python3
# Measures what POV-Ray 3.7 pays for one cell placed many times, in each candidate object kind.
#
# A cell of N boxes spread over L layers is written in one of these forms and placed M times:
#   prisms      a union of N prisms, one texture each (the default scene form)
#   mesh1       one mesh2, one texture for the whole cell
#   meshlist    one mesh2 with a texture_list of the L layer textures
#   meshuv      one mesh2, one texture: uv_mapping and a texture_map of the L layer textures,
#               each triangle's uv in its layer's band
#   layerprism  a union of L prisms (one per layer, every box a sub-polygon), one texture each
#   tileprism   as layerprism, each layer's prism split into T spatial tiles
# Then POV-Ray parses it (-D, a small picture) under /usr/bin/time -v: the parse time it
# reports, the wall time and the peak resident memory.
#
#   bench/object_kinds.py [--render WxH] KIND N L M [T]
#   bench/object_kinds.py --table          # the figures of bench/README.md
#
# The geometry of a large structure placed once (a flat top and its routing) costs what its
# objects hold, not copies. --once writes N rectangles of one layer placed once, side by side,
# in one of these forms, parses it and renders it at 640x480 with +A0.3 from straight above:
#   once-mesh        meshes of 1000 rectangles each (12 triangles a rectangle)
#   once-box         a box each, in one union that carries the texture and the scale
#   once-prism       a prism each, in one such union
#   once-prism16     prisms of 16 rectangles each (sub-polygons), in one such union
#   once-boxtex      a box each with a texture and a scale of its own
#
#   bench/object_kinds.py --once KIND N
#   bench/object_kinds.py --once-table     # the figures of bench/README.md
#
# Labels drawn as instances of a mesh declared once: --instanced writes a mesh of 100 faces
# (a strip, as a string's or a glyph's mesh is one declared mesh) placed N times, in one of
#   instance        each placement with a matrix and a texture of its own (a label's instance)
#   instancebare    each with a matrix, all in one union that carries the texture
#   declaredonce    as instancebare, the union declared and placed once (a structure that
#                   its one placement copies: POV-Ray holds the declaration and the copy)
#   macroonce       as instancebare, the union made by a macro that its one placement calls
#   faces           N faces in meshes of 1000 declared once each and placed once (what a
#                   string's mesh, or labels in a structure's mesh, cost per face)
# and parses it (-D, 64x48): the peak net of one instance, per instance (per face).
#
#   bench/object_kinds.py --instanced KIND N
#   bench/object_kinds.py --instanced-table   # the figures of bench/README.md
import os
import random
import re
import subprocess
import sys
import tempfile


def boxes(n, layers, seed=1):
    rnd = random.Random(seed)
    out = []
    for i in range(n):
        x = rnd.randrange(0, 5000)
        y = rnd.randrange(0, 3000)
        w = rnd.randrange(100, 600)
        h = rnd.randrange(100, 600)
        out.append((i % layers, x, y, x + w, y + h))
    return out


def textures(layers):
    s = ""
    for l in range(layers):
        s += "#declare t%d = texture{pigment{rgb <%.2f,%.2f,%.2f>}}\n" % (
            l, (l * 37 % 10) / 10, (l * 53 % 10) / 10, (l * 71 % 10) / 10)
    return s


def z_of(layer):
    return -100.0 * layer, -100.0 * layer - 80.0


def mesh_body(bx, layers, kind):
    verts, faces, face_layers = [], [], []
    for (l, x0, y0, x1, y1) in bx:
        b = len(verts)
        za, zb = z_of(l)
        for z in (za, zb):
            verts += [(x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)]
        quads = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        for q in quads:
            faces.append((b + q[0], b + q[1], b + q[2]))
            faces.append((b + q[0], b + q[2], b + q[3]))
            face_layers += [l, l]
    s = "mesh2{vertex_vectors{%d" % len(verts) + "".join(",<%d,%d,%g>" % v for v in verts) + "}"
    if kind == "meshuv":
        s += "uv_vectors{%d" % layers + "".join(
            ",<%.6f,0.5>" % ((l + 0.5) / layers) for l in range(layers)) + "}"
    if kind == "meshlist":
        s += "texture_list{%d" % layers + "".join(",texture{t%d}" % l for l in range(layers)) + "}"
    s += "face_indices{%d" % len(faces)
    for f, l in zip(faces, face_layers):
        s += ",<%d,%d,%d>" % f
        if kind == "meshlist":
            s += ",%d" % l
    s += "}"
    if kind == "meshuv":
        s += "uv_indices{%d" % len(faces) + "".join(",<%d,%d,%d>" % (l, l, l) for l in face_layers) + "}"
        entries = ""
        for l in range(layers):
            entries += "[%.6f t%d][%.6f t%d]" % (l / layers, l, (l + 1) / layers, l)
        s += "uv_mapping texture{gradient x texture_map{%s}}" % entries
    else:
        s += "texture{t0}" if kind == "mesh1" else ""
    return s + "}\n"


def prism_of(rects, layer):
    za, zb = z_of(layer)
    pts = []
    for (_, x0, y0, x1, y1) in rects:
        pts += [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]
    return ("prism{linear_sweep linear_spline %g,%g,%d" % (-zb, -za, len(pts)) +
            "".join(",<%d,%d>" % p for p in pts) +
            " rotate<-90,0,0> texture{t%d}}\n" % layer)


def cell(kind, n, layers, tiles):
    bx = boxes(n, layers)
    if kind == "prisms":
        return "union{\n" + "".join(prism_of([b], b[0]) for b in bx) + "}\n"
    if kind in ("mesh1", "meshlist", "meshuv"):
        return mesh_body(bx, layers, kind)
    out = "union{\n"
    for l in range(layers):
        mine = [b for b in bx if b[0] == l]
        if kind == "layerprism":
            out += prism_of(mine, l)
        else:  # tiles along x by the boxes' left edges
            for t in range(tiles):
                part = [b for b in mine if b[1] * tiles // 5000 == t]
                if part:
                    out += prism_of(part, l)
    return out + "}\n"


def scene(kind, n, layers, m, tiles):
    # The instances as the scene writes references: one object line each, a grid of M that
    # the orthographic camera frames.
    side = max(1, int(m ** 0.5))
    w, h = side * 6, side * 4
    s = "camera{orthographic location <%g,%g,-50> look_at <%g,%g,0> right x*%g up y*%g}\n" % (
        w / 2, h / 2, w / 2, h / 2, w, h * 4 / 3 * 0.75)
    s += "light_source{<%g,%g,-1000> rgb 1}\n" % (w / 2, h / 2) + textures(layers)
    s += "#declare C = " + cell(kind, n, layers, tiles)
    for i in range(m):
        s += "object{C scale 0.001 translate <%d,%d,0>}\n" % (i % side * 6, i // side * 4)
    return s


def measure(kind, n, layers, m, tiles=1, render="64x48"):
    w, h = render.split("x")
    with tempfile.TemporaryDirectory() as d:
        pov = os.path.join(d, "s.pov")
        with open(pov, "w") as f:
            f.write(scene(kind, n, layers, m, tiles))
        cmd = ["/usr/bin/time", "-v", "povray", "-D", "+I" + pov,
               "+O" + os.path.join(d, "s.png"), "+W" + w, "+H" + h]
        if render != "64x48":
            cmd.append("+A0.3")
        r = subprocess.run(cmd, capture_output=True, text=True)
        err = r.stdout + r.stderr
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
        wall = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", err).group(1)
        parse = re.search(r"Parse Time:.*\(([\d.]+) seconds\)", err)
        trace = re.search(r"Trace Time:.*\(([\d.]+) seconds\)", err)
        return {"rss_mb": rss / 1024, "wall": wall, "parse_s": parse.group(1) if parse else "?",
                "trace_s": trace.group(1) if trace else "?", "rc": r.returncode}


def once_scene(kind, n):
    side = int(n ** 0.5) + 1
    rnd = random.Random(1)
    rects = []
    for i in range(n):
        x = (i % side) * 1000 + rnd.randrange(0, 200)
        y = (i // side) * 1000 + rnd.randrange(0, 200)
        rects.append((x, y, x + rnd.randrange(100, 700), y + rnd.randrange(100, 700)))
    span = side * 1000
    s = "camera{orthographic location <%g,%g,-10> look_at <%g,%g,0> right x*%g up y*%g}\n" % (
        span / 2000, span / 2000, span / 2000, span / 2000, span / 1000 * 4 / 3, span / 1000)
    s += "light_source{<%g,%g,-100> rgb 1}\n" % (span / 2000, span / 2000)
    s += "#declare t0 = texture{pigment{rgb <0.3,0.5,1>} finish{phong 0.5}}\n"
    if kind == "once-mesh":
        for t in range(0, n, 1000):
            s += mesh_body([(0,) + r for r in rects[t:t + 1000]], 1, "mesh1").replace(
                "}\n", " scale 0.001}\n")
        return s
    out = ["union{\n"]
    tail = " texture{t0} scale 0.001}\n"
    for i, (x0, y0, x1, y1) in enumerate(rects):
        if kind == "once-box":
            out.append("box{<%d,%d,-80>,<%d,%d,0>}\n" % (x0, y0, x1, y1))
        elif kind == "once-boxtex":
            out.append("box{<%d,%d,-80>,<%d,%d,0>%s" % (x0, y0, x1, y1, tail))
        elif kind == "once-prism":
            out.append("prism{linear_sweep linear_spline 0,80,5,<%d,%d>,<%d,%d>,<%d,%d>,<%d,%d>,"
                       "<%d,%d> rotate<-90,0,0>}\n" % (x0, y0, x1, y0, x1, y1, x0, y1, x0, y0))
        elif kind == "once-prism16" and i % 16 == 0:
            group = rects[i:i + 16]
            pts = []
            for (a, b, c, d) in group:
                pts += [(a, b), (c, b), (c, d), (a, d), (a, b)]
            out.append("prism{linear_sweep linear_spline 0,80,%d" % len(pts) +
                       "".join(",<%d,%d>" % p for p in pts) + " rotate<-90,0,0>}\n")
    out.append("}\n" if kind == "once-boxtex" else tail)
    return s + "".join(out)


def measure_once(kind, n):
    with tempfile.TemporaryDirectory() as d:
        pov = os.path.join(d, "s.pov")
        with open(pov, "w") as f:
            f.write(once_scene(kind, n))
        cmd = ["/usr/bin/time", "-v", "povray", "-D", "+I" + pov, "+O" + os.path.join(d, "s.png"),
               "+W640", "+H480", "+A0.3"]
        r = subprocess.run(cmd, capture_output=True, text=True)
        err = r.stdout + r.stderr
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
        parse = re.search(r"Parse Time:.*\(([\d.]+) seconds\)", err)
        trace = re.search(r"Trace Time:.*\(([\d.]+) seconds\)", err)
        return {"rss_mb": rss / 1024, "parse_s": parse.group(1) if parse else "?",
                "trace_s": trace.group(1) if trace else "?", "rc": r.returncode}


def strip_mesh(faces):
    q = faces // 2
    v = ",".join("<%g,0,0>,<%g,1,0>" % (i / q, i / q) for i in range(q + 1))
    f = ",".join("<%d,%d,%d>,<%d,%d,%d>" % (2 * i, 2 * i + 2, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 1)
                 for i in range(q))
    return "mesh2{vertex_vectors{%d,%s}face_indices{%d,%s}}" % (2 * q + 2, v, 2 * q, f)


def instanced_scene(kind, n):
    s = ("camera{orthographic location <50,50,-100> look_at <50,50,0> right x*100 up y*75}\n"
         "light_source{<50,50,-1000> rgb 1}\n#declare t0 = pigment{rgb <1,1,1>}\n")
    out = [s]
    if kind == "instance":
        out.append("#declare G = " + strip_mesh(100) + "\n")
        for i in range(n):
            out.append("object{G matrix<0.1,0,0,0,0.1,0,0,0,1,%d,%d,0> texture{t0}}\n"
                       % (i % 100, i // 100 % 100))
    elif kind in ("instancebare", "declaredonce", "macroonce"):
        out.append("#declare G = " + strip_mesh(100) + "\n")
        out.append({"instancebare": "", "declaredonce": "#declare S = ",
                    "macroonce": "#macro S()\n"}[kind] + "union{\n")
        for i in range(n):
            out.append("object{G matrix<0.1,0,0,0,0.1,0,0,0,1,%d,%d,0>}\n" % (i % 100, i // 100 % 100))
        out.append("texture{t0}}\n")
        if kind == "declaredonce":
            out.append("object{S}\n")
        elif kind == "macroonce":
            out.append("#end\nobject{S()}\n")
    else:  # faces
        for m in range(max(1, n // 1000)):
            out.append("#declare M%d = %s\nobject{M%d texture{t0} scale 0.01 translate <%d,0,0>}\n"
                       % (m, strip_mesh(1000), m, m % 100))
    return "".join(out)


def measure_instanced(kind, n):
    with tempfile.TemporaryDirectory() as d:
        pov = os.path.join(d, "s.pov")
        with open(pov, "w") as f:
            f.write(instanced_scene(kind, n))
        r = subprocess.run(["/usr/bin/time", "-v", "povray", "-D", "+I" + pov,
                            "+O" + os.path.join(d, "s.png"), "+W64", "+H48"],
                           capture_output=True, text=True)
        err = r.stdout + r.stderr
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", err).group(1))
        parse = re.search(r"Parse Time:.*\(([\d.]+) seconds\)", err)
        return {"rss_mb": rss / 1024, "parse_s": parse.group(1) if parse else "?",
                "rc": r.returncode}


def instanced_table():
    print("| kind | N | peak MB | bytes each | parse s |")
    print("|---|---|---|---|---|")
    for kind, n in (("instance", 100000), ("instancebare", 100000), ("declaredonce", 100000),
                    ("macroonce", 100000), ("faces", 1000000)):
        base = measure_instanced(kind, 1000 if kind == "faces" else 1)
        r = measure_instanced(kind, n)
        per = (r["rss_mb"] - base["rss_mb"]) * 1024 * 1024 / (n - (1000 if kind == "faces" else 1))
        print("| %s | %d | %.0f | %.0f | %s |" % (kind, n, r["rss_mb"], per, r["parse_s"]),
              flush=True)


def once_table():
    n = 200000
    empty = measure_once("once-box", 1)
    print("a scene of one box: %.0f MB" % empty["rss_mb"])
    print("| kind | N | peak MB | bytes per rectangle | parse s | trace s |")
    print("|---|---|---|---|---|---|")
    for kind in ("once-mesh", "once-box", "once-boxtex", "once-prism", "once-prism16"):
        r = measure_once(kind, n)
        per = (r["rss_mb"] - empty["rss_mb"]) * 1024 * 1024 / n
        print("| %s | %d | %.0f | %.0f | %s | %s |" % (kind, n, r["rss_mb"], per, r["parse_s"],
                                                     r["trace_s"]), flush=True)


def table():
    rows = [
        ("prisms", 100, 3, 10000, 1), ("mesh1", 100, 3, 10000, 1),
        ("mesh1", 100, 1, 100000, 1), ("meshlist", 100, 3, 100000, 1),
        ("meshlist", 100, 10, 100000, 1), ("meshuv", 100, 3, 100000, 1),
        ("meshuv", 100, 10, 100000, 1), ("layerprism", 100, 3, 100000, 1),
        ("layerprism", 100, 10, 100000, 1), ("tileprism", 100, 10, 100000, 4),
    ]
    empty = measure("mesh1", 1, 1, 1)
    print("empty-ish scene: %.0f MB" % empty["rss_mb"])
    print("| kind | N | L | M | T | peak MB | KB per instance | parse s | wall |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind, n, l, m, t in rows:
        r = measure(kind, n, l, m, t)
        per = (r["rss_mb"] - empty["rss_mb"]) * 1024 / m
        print("| %s | %d | %d | %d | %d | %.0f | %.2f | %s | %s |" % (
            kind, n, l, m, t, r["rss_mb"], per, r["parse_s"], r["wall"]), flush=True)
    print()
    print("render 640x480 +A0.3, cell of 2000 boxes on 10 layers, 400 instances:")
    print("| kind | T | peak MB | parse s | trace s |")
    print("|---|---|---|---|---|")
    for kind, t in (("meshuv", 1), ("layerprism", 1), ("tileprism", 16), ("prisms", 1)):
        r = measure(kind, 2000, 10, 400, t, "640x480")
        print("| %s | %d | %.0f | %s | %s |" % (kind, t, r["rss_mb"], r["parse_s"], r["trace_s"]),
              flush=True)


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--table"]:
        table()
    elif args == ["--once-table"]:
        once_table()
    elif args == ["--instanced-table"]:
        instanced_table()
    elif args and args[0] == "--instanced":
        print(measure_instanced(args[1], int(args[2])))
    elif args and args[0] == "--once":
        print(measure_once(args[1], int(args[2])))
    else:
        render = "64x48"
        if args and args[0] == "--render":
            render = args[1]
            args = args[2:]
        kind, n, l, m = args[0], int(args[1]), int(args[2]), int(args[3])
        t = int(args[4]) if len(args) > 4 else 1
        print(measure(kind, n, l, m, t, render))
