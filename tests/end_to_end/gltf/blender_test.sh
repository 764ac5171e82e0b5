#!/usr/bin/env bash
# Blender imports the glTF files of a flat standard cell and of a hierarchical block: its mesh
# objects, shared meshes, triangles and materials are those the file holds, and the box of the
# imported layout is the layout's own extent (read from the stream by gds_extent.py) to 1 nm.
# Usage: blender_test.sh LAYRENDER_PICTURE LAYOUTS SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
picture=$1 layouts=${LAYRENDER_LAYOUTS:-$2} source=$3
command -v blender >/dev/null || skip "no blender (on Debian: apt-get install blender)"
[ -d "$layouts/sky130" ] || skip "no sky130 layouts in $layouts (set LAYRENDER_LAYOUTS to their folder)"
process=$source/examples/process/sky130.txt
# Without labels the box is the shapes'; with them (the block's last run) the counts alone.
for run in sky130_fd_sc_hd__fa_2:off spm_tinytapeout:off spm_tinytapeout:on; do
  name=${run%%:*} labels=${run##*:}
  glb=$work/$name.glb
  "$picture" "$layouts/sky130/$name.gds" "$glb" --process "$process" --labels "$labels" \
    >"$work/log" 2>&1 || { cat "$work/log"; fail "no glTF file of $name"; }
  blender -b --factory-startup --python "$here/blender_import.py" -- "$glb" >"$work/blender.log" 2>&1 ||
    { tail -20 "$work/blender.log"; fail "Blender could not import $name"; }
  python3 "$here/glb_counts.py" "$glb" >"$work/wrote.json"
  top=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["top"])' "$work/wrote.json")
  python3 "$here/gds_extent.py" "$layouts/sky130/$name.gds" "$process" "$top" >"$work/extent.json"
  grep '^IMPORTED ' "$work/blender.log" | cut -c10- >"$work/imported.json"
  python3 - "$name" "$labels" "$work/wrote.json" "$work/imported.json" "$work/extent.json" <<'PY'
import json, sys
name, labels, wrote, imported, extent = *sys.argv[1:3], *(json.load(open(p)) for p in sys.argv[3:])
problems = [f"{k}: the file holds {wrote[k]}, Blender imported {imported[k]}"
            for k in ("objects", "meshes", "triangles", "materials") if wrote[k] != imported[k]]
for side in ("min", "max") if labels == "off" else ():
    for axis, want, got in zip("xyz", extent[side], imported[side]):
        if abs(want - got) > 1e-9:
            problems.append(f"{side} {axis}: the layout's {want:.12g} m, Blender's {got:.12g} m")
print(f"{name} (labels {labels}): {imported['objects']} mesh objects of {imported['meshes']} meshes, "
      f"{imported['triangles']} triangles, box {imported['min']} to {imported['max']}")
for p in problems:
    print("  FAIL", p)
sys.exit(1 if problems else 0)
PY
done

