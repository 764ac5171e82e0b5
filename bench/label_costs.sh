#!/usr/bin/env bash
# What labels cost POV-Ray: the SRAM-like macros of make_macro --sram, converted with -m with
# every label layer shown and with the label layers hidden (Show: 0), each rendered whole at
# 320x240; and layrender-picture on the 1 KB macro at 1920x1080 with no option, --labels off
# and --labels on. Prints POV-Ray's peak memory and times (the picture's own last line).
#   bench/label_costs.sh BUILD_DIR [THREADS]
set -eu
build=$(realpath "$1")
threads=${2:-4}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The shipped sky130 file with its label blocks not shown.
awk '/^LayerStart:/ { label = ($2 ~ /_label$/) } label && /^Show:/ { $0 = "Show: 0" } { print }' \
  "$src/examples/process/sky130.txt" >"$work/hidden.txt"
for size in 1kb 4kb; do
  "$build/bench/make_macro" --sram "$size" "$work/$size.gds"
  top=sram_${size/kb/kbyte}
  for labels in shown hidden; do
    process=$src/examples/process/sky130.txt
    [ "$labels" = hidden ] && process=$work/hidden.txt
    "$build/layrender" "$work/$size.gds" "$work/$size.pov" -m -p "$process" -t "$top" >/dev/null
    scene=$(stat -c %s "$work/$size.pov")
    /usr/bin/time -f "%M %e" -o "$work/time" povray "+I$work/$size.pov" "+O$work/$size.png" \
      +W320 +H240 -D "+WT$threads" >"$work/log" 2>&1
    read -r peak wall <"$work/time"
    parse=$(sed -n 's/.*Parse Time:.*(\([0-9.]*\) seconds).*/\1/p' "$work/log")
    printf '%s -m labels %s: scene %d bytes, POV-Ray peak %d MB, %s s (parse %s s)\n' \
      "$size" "$labels" "$scene" $((peak / 1024)) "$wall" "$parse"
  done
done
for option in "" "--labels off" "--labels on"; do
  # shellcheck disable=SC2086
  line=$("$build/layrender-picture" "$work/1kb.gds" "$work/p.png" --pdk sky130 \
    --threads "$threads" $option 2>"$work/err" | tail -1)
  printf '1kb picture %s: %s %s\n' "${option:-(no option)}" "$(grep 'Labels' "$work/err" || true)" \
    "$line"
done
