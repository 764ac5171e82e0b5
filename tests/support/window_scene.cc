// The merged form of a layout through a window, for the render checks: as
// `layrender IN OUT -p PROCESS -t TOP -m`, with `--window X0,Y0,X1,Y1` in database units.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/input_file.h"
#include "app/stream_conversion.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"

// Reads the arguments, loads the process table and the input, then has convertStream write the
// scene to the output file. Status 2 means unusable arguments, 1 a failed load, open, conversion
// or close.
int main(int argc, char** argv) {
  std::optional<std::string> process, top;
  std::optional<Box<std::int64_t>> window;
  std::string paths[2];
  int path = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-p" && i + 1 < argc) {
      process = argv[++i];
    } else if (argument == "-t" && i + 1 < argc) {
      top = argv[++i];
    } else if (argument.starts_with("--window=")) {
      long long v[4];
      // The 9 skips `--window=`, so `--window=0,0,500,200` is scanned from `0,0,500,200`; fewer
      // than four numbers end the run.
      if (std::sscanf(argv[i] + 9, "%lld,%lld,%lld,%lld", &v[0], &v[1], &v[2], &v[3]) != 4) {
        return 2;
      }
      window = Box<std::int64_t>{v[0], v[1], v[2], v[3]};
    } else if (argument != "-m" && path < 2) {
      paths[path++] = argument;
    }
  }
  Console console(stdout, stderr);
  if (path != 2 || !process || !window) {
    console.err("Usage: window_scene IN OUT -p PROCESS [-t TOP] -m --window=X0,Y0,X1,Y1\n");
    return 2;
  }
  ConversionRequest request;
  request.layers = LayerTable(*process, console);
  InputFile input;
  if (!request.layers.isValid() || !input.open(paths[0])) return 1;
  // Mode "w" empties an existing output, so this waits until the process table and the input are
  // accepted.
  std::FILE* file = std::fopen(paths[1].c_str(), "w");
  if (!file) return 1;
  SceneSink scene(file);
  request.topCellName = top;
  request.inputName = paths[0];
  // Set with or without `-m`, which the parser only keeps from being taken as a path.
  request.mergedGeometry = true;
  request.window = window;
  const ConversionResult result = convertStream(input.bytes(), request, scene, console);
  // close() stands first so that it runs even after an incomplete conversion.
  return scene.close() && result.complete ? 0 : 1;
}
