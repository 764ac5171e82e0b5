#!/usr/bin/env bash
# What labels cost POV-Ray: the SRAM-like macros of make_macro --sram, converted with -m with
# every label layer shown and with the label layers hidden (Show: 0), each rendered whole at
# 320x240; and layrender-picture on the 1 KB macro at 1920x1080 with no option, --labels off
# and --labels on. Prints POV-Ray's peak memory and times (the picture's own last line). With
# the folder of the open-PDK layouts, the same of two real layouts: IHP's SRAM macro and the
# routed spm block.
#   bench/label_costs.sh BUILD_DIR [THREADS [LAYOUTS_DIR]]
set -eu
build=$(realpath "$1")
threads=${2:-4}
layouts=${3:-}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# -m of NAME (GDS, TOP, PROCESS) with its label layers shown and hidden (Show: 0), each
# rendered whole at 320x240.
merged() {
  local name=$1 gds=$2 top=$3 process=$4 labels shown scene peak wall parse
  awk '/^LayerStart:/ { label = ($2 ~ /_label$/) } label && /^Show:/ { $0 = "Show: 0" } { print }' \
    "$process" >"$work/hidden.txt"
  for labels in shown hidden; do
    shown=$process
    [ "$labels" = hidden ] && shown=$work/hidden.txt
    "$build/layrender" "$gds" "$work/s.pov" -m -p "$shown" -t "$top" >/dev/null
    scene=$(stat -c %s "$work/s.pov")
    /usr/bin/time -f "%M %e" -o "$work/time" povray "+I$work/s.pov" "+O$work/s.png" \
      +W320 +H240 -D "+WT$threads" >"$work/log" 2>&1
    read -r peak wall <"$work/time"
    parse=$(sed -n 's/.*Parse Time:.*(\([0-9.]*\) seconds).*/\1/p' "$work/log")
    printf '%s -m labels %s: scene %d bytes, POV-Ray peak %d MB, %s s (parse %s s)\n' \
      "$name" "$labels" "$scene" $((peak / 1024)) "$wall" "$parse"
  done
}
# layrender-picture of NAME (GDS, PDK) at 1920x1080 with no option, --labels off and on.
pictures() {
  local name=$1 gds=$2 pdk=$3 option line
  for option in "" "--labels off" "--labels on"; do
    # shellcheck disable=SC2086
    line=$("$build/layrender-picture" "$gds" "$work/p.png" --pdk "$pdk" \
      --threads "$threads" $option 2>"$work/err" | tail -1)
    printf '%s picture %s: %s %s\n' "$name" "${option:-(no option)}" \
      "$(grep 'Labels' "$work/err" || true)" "$line"
  done
}
sky130=$src/examples/process/sky130.txt
for size in 1kb 4kb; do
  "$build/bench/make_macro" --sram "$size" "$work/$size.gds"
  merged "$size" "$work/$size.gds" "sram_${size/kb/kbyte}" "$sky130"
done
pictures 1kb "$work/1kb.gds" sky130
if [ -n "$layouts" ]; then
  sram=RM_IHPSG13_1P_256x8_c3_bm_bist
  merged "$sram" "$layouts/ihp-sg13g2/$sram.gds" "$sram" "$src/examples/process/ihp-sg13g2.txt"
  pictures "$sram" "$layouts/ihp-sg13g2/$sram.gds" ihp-sg13g2
  merged spm "$layouts/sky130/spm_tinytapeout.gds" spm "$sky130"
  pictures spm "$layouts/sky130/spm_tinytapeout.gds" sky130
fi
