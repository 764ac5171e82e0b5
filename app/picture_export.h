// layrender-picture IN OUT.glb, OUT.gltf or OUT.html: the layout as a glTF 2.0 file, or a page
// that shows it, in place of a rendered picture.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "app/picture_command_line.h"
#include "app/stream_conversion.h"
#include "base/console.h"
#include "model/box.h"
#include "scene/picture_view.h"
#include "settings/layer_table.h"

enum class ExportKind { Glb, Gltf, Html };

// The kind of file that `output` names by its extension (any case): .glb, .gltf or .html;
// none for a picture.
std::optional<ExportKind> exportKindOf(const std::string& output);

// Why the files of an export to `output` (a .gltf's .bin beside it too) may not be written,
// as a whole error line: the layout itself, a folder, a GDS2 stream, or a file of another kind
// that exists there; none when they may.
std::optional<std::string> exportRefusal(const std::string& output, ExportKind kind,
                                         const std::string& input);

// Whether a glTF file or a page of `kind` may not be written as `o` asks, with the error.
bool exportRefused(const PictureOptions& o, ExportKind kind, Console& console);

// The .bin beside a .gltf: its name with the extension replaced.
std::string binPathBeside(const std::string& output);

// The command line of the picture that a page shows: `argv` (argv[0] the program) with the
// output's extension made .png, and without --azimuth, --elevation, --zoom and --view, which
// the page gives for its own view. Arguments that a shell would split are quoted.
std::string pictureCommandOf(int argc, const char* const* argv);

class Interruption;

// What the picture command has chosen for the file.
struct ExportRequest {
  Interruption& interruption;  // the run's: lists the files in the making
  const PictureOptions& options;
  ExportKind kind = ExportKind::Glb;
  const LayerTable& layers;  // as edited by --hide, --only and --zscale
  std::string topName;
  bool labels = true;
  std::optional<Box<std::int64_t>> window;
  // For the page: the command line that renders its view, without --azimuth, --elevation and
  // --zoom, which the page adds; what the picture frames; the view it opens with.
  std::string pictureCommand;
  PictureFrame frame;
  double azimuth = 235;
  double elevation = 40;
  double zoom = 1;
  double aspect = 16.0 / 9;  // the picture's width over its height, which the page keeps
};

// The export of the layout that `request` would convert, for the page with the picture's frame
// and the view it opens on: the picture's own, an iso view turned to a long layout as well.
ExportRequest exportRequest(const PictureOptions& o, ExportKind kind,
                            const ConversionRequest& request, bool labels,
                            const PictureFrame& frame, const PictureView& view,
                            std::string pictureCommand, Interruption& interruption);

// Reads `stream` again with its exact geometry and writes the file (through a hidden file
// beside it, renamed when whole). A summary on the console's standard output, notices and
// errors on its standard error. Returns the exit status: 0 when written, 1 after an error,
// which leaves nothing at the output's path.
int exportLayout(std::span<const std::byte> stream, const ExportRequest& request, Console& console);
