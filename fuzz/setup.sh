# Builds the libFuzzer targets with clang++ into build/fuzz and writes their seeds; sets
# `build`, `seeds` and the function `target_options TARGET`, which sets `seedDir`, `maxLen`
# and `extra`. Sourced by fuzz/run and fuzz/campaign from the project folder.
root=$PWD
build=$root/build/fuzz
cmake -S fuzz -B "$build/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$build/cmake" -j "$(nproc)" >/dev/null

# Seeds: the generated fixtures, the project's settings files and the real layouts. The kept
# corpus of each target is fuzz/corpus/TARGET (in the tree); build/fuzz/corpus/TARGET keeps what
# later runs add.
seeds=$build/seeds
rm -rf "$seeds"
"$build/cmake/make_seeds" "$seeds"
. "$root/scripts/layouts.sh"
layouts=$(layouts_folder)
if has_layouts "$layouts"; then
  find "$layouts" -maxdepth 2 -name '*.gds' -exec cp {} "$seeds/gds/" \;
else
  require_layouts_in_ci
  echo "== no open-PDK layouts in $layouts: the real layouts are not among the seeds" >&2
fi
cp "$root"/examples/process/*.txt "$seeds/process/"
cp "$root"/examples/example_config.txt "$seeds/config/"
mkdir -p "$build/artifacts"

target_options() {
  case $1 in
    conversion) seedDir=$seeds/gds maxLen=131072 extra=(-dict="$root/fuzz/gds.dict") ;;
    process_file) seedDir=$seeds/process maxLen=8192 extra=() ;;
    config_file) seedDir=$seeds/config maxLen=8192 extra=() ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
  mkdir -p "$root/fuzz/corpus/$1" "$build/corpus/$1"
}
