# Where the real open-PDK layouts are, for the scripts (the build's tests read the CMake cache
# variable LAYRENDER_LAYOUTS, which has the same default). Sourced by the other scripts.

# The layouts folder: $LAYRENDER_LAYOUTS, else ../shared/gds beside the project folder.
layouts_folder() {
  if [ -n "${LAYRENDER_LAYOUTS:-}" ]; then
    echo "$LAYRENDER_LAYOUTS"
  else
    echo "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/gds"
  fi
}

# Whether a folder holds any layout, in it or in a folder of it.
has_layouts() {
  [ -n "$(find "$1" -maxdepth 2 -name '*.gds' -print -quit 2>/dev/null)" ]
}

# Stops CI when the layouts are missing: CI must never pass by skipping the tests that need them.
require_layouts_in_ci() {
  local folder
  folder=$(layouts_folder)
  if [ "${CI:-}" = true ] && ! has_layouts "$folder"; then
    echo "CI: no open-PDK layouts in $folder; the tests need them. Put them there or set" \
      "LAYRENDER_LAYOUTS to their folder." >&2
    return 1
  fi
}
