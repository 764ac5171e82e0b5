// The first read of a picture run: the layout as the picture will draw it, to choose the top,
// the labels and the frame before the conversion reads the stream again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/input_file.h"
#include "app/picture_frame.h"
#include "app/process_choice.h"
#include "base/console.h"
#include "gds/stream_reader.h"
#include "model/cell_library.h"
#include "settings/layer_table.h"

// Opens the layout at `path` into `input`; false after the error on the console: it cannot be
// read, or what it holds is no stream (InputFile::refusal).
bool openLayout(const std::string& path, InputFile& input, Console& console);

struct PictureLayout {
  std::unique_ptr<CellLibrary> library;
  LayoutUnits units;
  // A file is read again for the conversion, so that this read gives its memory back as it
  // goes; a pipe is read once and held.
  bool readAgain = false;
};

// Reads the stream of `input` (opened from `inputPath`) with `layers`, the edited layers of
// `process`: for a process file named on the command line, with a notice when it draws less
// than kDrawingShare of the stream's shapes. None after the error on the console, for a
// stream that does not end with ENDLIB.
std::optional<PictureLayout> readPictureLayout(const std::string& inputPath, InputFile& input,
                                               const LayerTable& layers,
                                               const ChosenProcess& process, Console& console);

// Gives the memory of `layout` back before the conversion reads the stream of `input` again,
// opened anew from `inputPath` when the read let it go (readAgain); false after the error on
// the console.
bool releaseLayout(std::optional<PictureLayout>& layout, InputFile& input,
                   const std::string& inputPath, Console& console);

// Why a stream's walk ended at `end` before ENDLIB, completing "is not a whole GDS2 stream: ":
// where it was cut (a stream of `size` bytes), or the reader's own last message.
std::string whyNotWhole(StreamEnd end, std::size_t size, const std::string& readerMessage);
