// convertStream: a stream in memory and settings already read to a complete scene.
#include "app/stream_conversion.h"

#include <algorithm>
#include <cstdio>

#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/emission.h"
#include "scene/memory_estimate.h"
#include "scene/merged_emission.h"
#include "scene/merged_units.h"
#include "scene/preamble.h"

std::string unresolvableNotice(const UnresolvableSpan& span) {
  char figures[64];
  std::snprintf(figures, sizeof figures, "%g user units (%g per database unit)", span.span,
                static_cast<double>(span.unitScale));
  std::string notice = std::string("Notice: The layout spans ") + figures + ", too " + span.why;
  if (span.power == 0) {
    return notice +
           " for POV-Ray to resolve from the scene's camera: the scene holds the whole geometry, "
           "exact, but that camera shows little of it or none.\n";
  }
  std::snprintf(figures, sizeof figures, "%g", powerOfTen(span.power));
  return notice + " for POV-Ray to resolve: the scene draws it, its camera and its lights " +
         figures + " times as large.\n";
}

namespace {

// The larger side of `extent`, in user units.
double spanOf(const Box<float>& extent) {
  return std::max(static_cast<double>(extent.width()), static_cast<double>(extent.height()));
}

}  // namespace

ConversionResult convertStream(std::span<const std::byte> stream, const ConversionRequest& request,
                               SceneSink& scene, Console& console,
                               const std::function<void(std::size_t)>& consumed) {
  CellLibrary library;
  library.setCycleReporter([&console](const Cell& referencing, const Cell& referenced) {
    console.errf(
        "Warning: Reference cycle between structures %s and %s; the reference that closes it is "
        "left out.\n",
        referencing.name().c_str(), referenced.name().c_str());
  });

  // The merged form needs the shapes on the database grid as well.
  GridGeometry grid;
  GridGeometry* const keptGrid =
      request.mergedGeometry && !request.boundingBoxMode ? &grid : nullptr;
  StreamResult read = readLibrary(stream, request.layers, library, console, consumed, {}, keptGrid);
  ConversionResult result;
  result.counts = read.counts;
  result.complete = read.end == StreamEnd::EndLib;

  // The merged form with the scene's own camera draws a layout too small for POV-Ray at its
  // own size larger by a power of ten: its preamble and its top cell.
  const Box<float> extent = library.extent();
  const int power = !request.mergedGeometry || request.boundingBoxMode || request.window ? 0
                    : request.view ? request.viewPower
                                   : resolvingPower(spanOf(extent));
  Box<float> shown = extent;
  if (power != 0) {
    const double factor = powerOfTen(power);
    for (float* side : {&shown.xmin, &shown.ymin, &shown.xmax, &shown.ymax}) {
      *side = static_cast<float>(*side * factor);
    }
  }
  writePreamble(scene, shown, request.config, request.layers, read.unitScale,
                request.boundingBoxMode,
                request.view ? std::string_view(request.view->text) : std::string_view());
  if (request.boundingBoxMode) {
    result.sceneWritten = true;
    return result;
  }

  Cell* top = request.topCellName ? library.findCell(*request.topCellName) : library.cellAt(0);
  if (!top) {
    if (library.count() == 0) {
      console.errf("Error: No structure found in \"%s\"; no instance written.\n",
                   request.inputName.c_str());
    } else {
      console.errf("Error: Top cell \"%s\" not found; no instance written.\n",
                   request.topCellName->c_str());
    }
    result.complete = false;
    return result;
  }
  for (const TextLabel& text : request.addedTexts) top->addText(text);
  // The merged geometry is exact at any usable unit, but the scene's camera stands in user
  // units: a layout too small or too large for POV-Ray from there is said so.
  // A small one is drawn 10^power times as large (above).
  if (request.mergedGeometry) {
    const double span = spanOf(extent);
    const std::string_view why = unresolvableSpan(span);
    if (!why.empty()) {
      result.unresolvable = UnresolvableSpan{span, read.unitScale, std::string(why), power};
      console.out(unresolvableNotice(*result.unresolvable));
    }
  }
  // At the layout's own size: the scale of a small one applies to all that the top holds.
  const double reach =
      request.view ? request.view->reach / powerOfTen(power) : viewReach(extent, request.config);
  SceneEstimate estimated;
  if (request.mergedGeometry && request.window) {
    result.window = emitMergedWindow(*top, scene, library, grid, *request.window, reach,
                                     request.config.getFont(), console);
    result.complete = result.complete && result.window.has_value();
    result.sceneWritten = result.window.has_value();
    return result;
  }
  if (request.mergedGeometry) {
    estimated = emitMergedCell(*top, scene, library, grid, reach, request.config.getFont(), console,
                               0, power);
  } else {
    estimated = emitCell(*top, scene, library, request.config.getFont(), console);
  }
  result.sceneWritten = true;
  result.estimate = estimated;
  result.memory = request.memory != 0 ? request.memory : physicalMemory();
  noticeMemory(console, estimated, result.memory);
  return result;
}
