#!/usr/bin/env bash
# The page of a standard cell in headless Chromium (page_test.mjs): nothing fetched, its top
# view's silhouette that of POV-Ray's picture from its own command line, a layer toggled off
# gone from the screenshot.
# Usage: page_test.sh LAYRENDER_PICTURE NODE_MODULES LAYOUTS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
picture=$1 modules=$2 layouts=${LAYRENDER_LAYOUTS:-$3}
[ -d "$modules/playwright-core" ] || skip "no playwright-core in $modules (node and npm at build time)"
command -v chromium >/dev/null || skip "no chromium (on Debian: apt-get install chromium)"
command -v povray >/dev/null || skip "no povray (on Debian: apt-get install povray)"
[ -d "$layouts/sky130" ] || skip "no sky130 layouts in $layouts (set LAYRENDER_LAYOUTS to their folder)"
"$picture" "$layouts/sky130/sky130_fd_sc_hd__fa_2.gds" "$work/page.html" \
  --process "$here/page_process.txt" --labels off --size 512x512 >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "no page"; }
node "$here/page_test.mjs" "$modules" "$work/page.html" "$work" "$picture"
