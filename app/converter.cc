// The Converter: the run of one conversion on files: settings, files, stream, scene, summary.
#include "app/converter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/input_file.h"
#include "app/interruption.h"
#include "app/same_file.h"
#include "app/scene_file.h"
#include "app/stream_conversion.h"
#include "scene/label_mesh.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"

namespace {

// "Stuctures" is misspelt on purpose: the summary is the format scripts and the golden
// tests read, and it has always been spelt so. Do not correct it.
void printSummary(Console& console, const ElementCounts& counts) {
  console.outf(
      "\nSummary:\n\tPaths:\t\t%ld\n\tBoundaries:\t%ld\n\tStrings:\t%ld\n\tStuctures:\t%ld\n"
      "\tArrays:\t\t%ld\n",
      static_cast<long>(counts.pathCount), static_cast<long>(counts.boundaryCount),
      static_cast<long>(counts.textCount), static_cast<long>(counts.srefCount),
      static_cast<long>(counts.arefCount));
}

// A scene that could not be written, with the system's reason when it gave one.
void reportUnwritten(Console& console, const std::string& path, int error) {
  if (error != 0) {
    console.errf("Error: Unable to write scene file \"%s\": %s.\n", path.c_str(),
                 std::strerror(error));
  } else {
    console.errf("Error: Unable to write scene file \"%s\".\n", path.c_str());
  }
}

}  // namespace

Converter::Converter(const CommandLine& commandLine, Console& console) {
  // A signal ends the run with nothing written, whatever it was doing.
  Interruption interruption;
  SceneConfig sceneConfig =
      commandLine.configPath ? SceneConfig(*commandLine.configPath, console) : SceneConfig();
  if (!sceneConfig.isValid()) return;

  const std::string processPath = commandLine.processPath        ? *commandLine.processPath
                                  : sceneConfig.getProcessFile() ? *sceneConfig.getProcessFile()
                                                                 : std::string("process.txt");
  LayerTable layerTable(processPath, console);
  if (!layerTable.isValid()) {
    console.err("Error: Invalid process file\n");
    return;
  }
  if (layerTable.layerCount() == 0) {
    console.errf("Error: No layers found in \"%s\".\n", processPath.c_str());
    return;
  }

  InputFile input;
  if (!input.open(commandLine.inputPath)) {
    console.errf("Unable to read %s\n", commandLine.inputPath.c_str());
    return;
  }

  if (const std::optional<std::string>& refusal = input.refusal()) {
    console.errf("Error: \"%s\" %s.\n", commandLine.inputPath.c_str(), refusal->c_str());
    return;
  }

  // Writing over a file the run reads would lose it, whatever the run made of it.
  const std::optional<std::string> font = findLabelFont(sceneConfig.getFont());
  const char* const readFile =
      input.isFile(commandLine.outputPath)              ? "input"
      : isSameFile(commandLine.outputPath, processPath) ? "process"
      : commandLine.configPath && isSameFile(commandLine.outputPath, *commandLine.configPath)
          ? "config"
      : font && isSameFile(commandLine.outputPath, *font) ? "font"
                                                          : nullptr;
  if (readFile) {
    console.errf("Error: The scene file \"%s\" is the %s file.\n", commandLine.outputPath.c_str(),
                 readFile);
    input.close();
    printSummary(console, ElementCounts{});
    return;
  }

  SceneFile sceneFile(&interruption);
  std::FILE* sceneStream = sceneFile.open(commandLine.outputPath);
  if (!sceneStream) {
    reportUnwritten(console, commandLine.outputPath, sceneFile.error());
    input.close();
    printSummary(console, ElementCounts{});
    return;
  }

  SceneSink scene(sceneStream);
  ConversionRequest request;
  request.config = std::move(sceneConfig);
  request.layers = std::move(layerTable);
  request.topCellName = commandLine.topCellName;
  request.boundingBoxMode = commandLine.boundingBoxMode;
  request.inputName = commandLine.inputPath;
  request.mergedGeometry = commandLine.mergedGeometry;
  const ConversionResult result =
      convertStream(input.bytes(), request, scene, console,
                    [&input](std::size_t prefix) { input.release(prefix); });
  // A scene without the top cell or the box, or one that was not written whole, leaves
  // whatever was at the scene path as it was.
  bool written = scene.close();
  int error = scene.error();
  if (written && result.sceneWritten) {
    interruption.finish([&] {
      written = sceneFile.keep();
      error = sceneFile.error();
    });
  } else {
    sceneFile.discard();
  }
  if (!written) reportUnwritten(console, commandLine.outputPath, error);
  input.close();
  printSummary(console, result.counts);
  exitStatus_ = result.complete && written ? 0 : 1;
}
