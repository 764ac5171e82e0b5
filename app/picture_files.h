// The files of a picture run: what may be written over, frame names and temporary names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/picture.h"
#include "app/picture_command_line.h"
#include "app/picture_export.h"
#include "base/console.h"

// What a picture run writes, chosen by the extension of OUT: one entry per kind of file.
struct OutputKind {
  const char* extension;  // lower case, with its dot
  bool turntableOnly;     // written only of a turntable (a video of its frames)
  const char* what;       // for the error that lists the kinds
};
inline constexpr OutputKind kOutputKinds[] = {
    {".png", false, ".png (a PNG picture; of a turntable, numbered PNG frames)"},
    {".glb", false, ".glb (the layout as binary glTF 2.0)"},
    {".gltf", false, ".gltf (glTF 2.0, its buffer in a .bin beside it)"},
    {".html", false, ".html (a page that turns the layout in a browser)"},
    {".mp4", true, ".mp4 (of a turntable, an H.264 video)"},
    {".webm", true, ".webm (of a turntable, a VP9 video)"},
    {".gif", true, ".gif (of a turntable, an animated picture)"},
};

// The first bytes of the file at `path`, as many as it has up to `count` (none when it cannot
// be read).
std::string fileHead(const std::string& path, std::size_t count);

// The kind of file `output` asks for by its extension (in any case); none when it is none of
// kOutputKinds.
const OutputKind* outputKindOf(const std::string& output);

// Why `output` cannot be written (an error line), or none: its extension is none of
// kOutputKinds, or a turntable's kind without a turntable.
std::optional<std::string> outputKindRefusal(const std::string& output, bool turntable);

// Why the picture may not be written at `output`, as an error line, or none when it may: it is
// the input itself, a folder, a GDS2 stream, or a file that is not a PNG picture.
std::optional<std::string> pictureRefusal(const std::string& output, const std::string& input);

// Why the scene may not be written at `scene`: the input itself, a folder or a GDS2 stream.
std::optional<std::string> sceneRefusal(const std::string& scene, const std::string& input);

// A file that the run reads besides the layout, by what its messages call it ("process file").
struct ReadFile {
  std::string path;
  std::string what;
};

// Why `what` ("picture", "scene") may not be written at `path`: it is one of `reads` (the same
// file, links followed), as "Error: The scene \"proc.txt\" is the process file; nothing written."
std::optional<std::string> readFileRefusal(const std::string& path, const char* what,
                                           const std::vector<ReadFile>& reads);

// The name of frame `frame` (from 1) of `frames` beside `output`: its stem, the number with as
// many digits as `frames` has, and its extension ("spin.png", 3 of 12: "spin03.png").
std::string framePath(const std::string& output, int frame, int frames);

// A name beside `output` for the file in the making: hidden, with this process's number and
// `extension` ("dir/.out.png.part1234.png").
std::string partPath(const std::string& output, const std::string& extension);

// `output` with its extension replaced by ".pov".
std::string scenePathBeside(const std::string& output);

// The files that a picture run of `o` writes: the pictures (OUT, or a turntable's frames) and
// the scene it keeps (--keep-scene, or beside OUT for --dry-run).
struct PictureFiles {
  // OUT, or a turntable's frames; a turntable's video is OUT alone, its frames temporary.
  std::vector<std::string> pictures;
  bool video = false;
  std::optional<std::string> keptScene;
};

// The files besides the layout that a run of `o` reads: the process file it may choose (named,
// or the shipped ones among `processFolders`) and the labels' font.
std::vector<ReadFile> filesRead(const PictureOptions& o,
                                const std::vector<std::string>& processFolders);

// The files of `o`, once each is known to be safe to write (none of `reads`, pictureRefusal
// unless for a dry run or when the layout is `exported` in place of a picture, sceneRefusal,
// and a scene that is not one of the pictures); none after the error on the console.
std::optional<PictureFiles> pictureFiles(const PictureOptions& o, bool exported,
                                         const std::vector<ReadFile>& reads, Console& console);

// The programs a render runs: POV-Ray, and ffmpeg for a video.
struct RenderTools {
  std::optional<std::string> povray;
  std::optional<std::string> ffmpeg;  // for a video only
};

// What a run writes and with what, known before anything is read.
struct PictureStart {
  std::optional<ExportKind> exportKind;  // a glTF file or a page in place of a picture
  std::vector<std::string> folders;      // where the shipped process files are
  PictureFiles files;
  bool renders = false;  // neither a dry run nor an export
  RenderTools tools;
};

// The start of the run of `o` in `env`: every path that will be written known to be safe
// (exportRefused, pictureFiles) and the programs it runs found (findRenderTools); none after
// the error on the console.
std::optional<PictureStart> startPicture(const PictureOptions& o, const PictureEnvironment& env,
                                         Console& console);
