#!/usr/bin/env bash
# The glTF files of every open-PDK layout (one as .gltf beside its .bin), of a small synthetic
# chip, of a 1,000 x 1,000 array (written as instances) and of the hostile streams pass the
# Khronos glTF validator without an error or a warning, and so do the glbs of pages, compressed
# and decoded; spm's page holds the triangles its .glb holds, the chip's page, whose glb holds
# its placements as instances, places every mesh where its .glb's nodes do, and so does the
# page of a macro, whose rows of bit cells are lines of instances.
# Usage: validator_test.sh LAYRENDER_PICTURE NODE_MODULES LAYOUTS MAKE_CHIP MAKE_MACRO MAKE_HOSTILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
picture=$1 modules=$2 layouts=${LAYRENDER_LAYOUTS:-$3} make_chip=${4:-} make_macro=${5:-} make_hostile=${6:-}
[ -f "$modules/gltf-validator/module.mjs" ] || skip "no gltf-validator in $modules (node and npm at build time)"
[ -n "$(find "$layouts" -maxdepth 2 -name '*.gds' -print -quit 2>/dev/null)" ] ||
  skip "no open-PDK layouts in $layouts (set LAYRENDER_LAYOUTS to their folder)"

export_one() {  # IN OUT [options]
  local in=$1 out=$2
  shift 2
  "$picture" "$in" "$out" "$@" >"$work/log" 2>&1 || { cat "$work/log"; fail "no glTF file of $in"; }
}
# A page's glb, compressed, as PREFIX-packed.glb, and decoded by three.js's decoder as
# PREFIX-plain.glb (both validated below).
unpack() {  # PAGE PREFIX
  node "$here/unpack.mjs" "$modules" "$1" "$2-packed.glb" "$2-plain.glb" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the glb of $1 does not decode"; }
}
count=0
while IFS= read -r gds; do
  name=$(basename "$gds" .gds)
  export_one "$gds" "$work/$name.glb"
  count=$((count + 1))
done < <(find "$layouts" -maxdepth 2 -name '*.gds' | sort)
# A page's glb is compressed, losslessly: what its decoder gives is what the .glb holds.
if [ -f "$modules/three/package.json" ] && [ -f "$layouts/sky130/spm_tinytapeout.gds" ]; then
  export_one "$layouts/sky130/spm_tinytapeout.gds" "$work/spm.html"
  unpack "$work/spm.html" "$work/spm-page"
  python3 "$here/placements.py" "$work/spm_tinytapeout.glb" "$work/spm-page-plain.glb" ||
    fail "spm's page does not hold what its .glb holds"
fi
first=$(find "$layouts" -maxdepth 2 -name '*.gds' | sort | head -1)
export_one "$first" "$work/separate.gltf"
[ -f "$work/separate.bin" ] || fail "no .bin beside the .gltf"
if [ -n "$make_chip" ] && [ -d "$layouts/sky130" ]; then
  "$make_chip" --cells 3000 "$layouts/sky130" "$work/chip.gds" "$work/chip-config.txt" >/dev/null
  export_one "$work/chip.gds" "$work/chip.glb"
  if [ -f "$modules/three/package.json" ]; then
    # Without labels, which are nodes of their own only where the placements are.
    export_one "$work/chip.gds" "$work/chip-bare.glb" --labels off
    export_one "$work/chip.gds" "$work/chip.html" --labels off
    unpack "$work/chip.html" "$work/chip-page"
    python3 "$here/placements.py" "$work/chip-bare.glb" "$work/chip-page-plain.glb" ||
      fail "the chip's instances and its nodes place the meshes differently"
  fi
fi
if [ -n "$make_hostile" ]; then
  for case in identical:20000 chain:10000 staircase:10000 grid:100 ring:2000 star:1; do
    "$make_hostile" "${case%%:*}" "${case##*:}" "$work/hostile-${case%%:*}.gds"
    export_one "$work/hostile-${case%%:*}.gds" "$work/hostile-${case%%:*}.glb" \
      --process "$here/page_process.txt"
  done
fi
if [ -n "$make_macro" ]; then
  "$make_macro" 1000 1000 "$work/array.gds" >/dev/null
  export_one "$work/array.gds" "$work/array.glb" --labels off
  grep -q "written as instances" "$work/log" || fail "the 1,000 x 1,000 array is not written as instances"
  if [ -f "$modules/three/package.json" ]; then
    # Its rows (one plain, one mirrored) as lines of instances in the page, against its nodes.
    "$make_macro" 300 200 "$work/rows.gds" >/dev/null
    export_one "$work/rows.gds" "$work/rows.glb" --labels off
    export_one "$work/rows.gds" "$work/rows.html" --labels off
    unpack "$work/rows.html" "$work/rows-page"
    python3 "$here/placements.py" "$work/rows.glb" "$work/rows-page-plain.glb" ||
      fail "the rows of instances and the nodes place the bit cells differently"
  fi
fi
echo "exported $count layouts"
node "$here/validate.mjs" "$modules" "$work"/*.glb "$work"/*.gltf
