// The first read of a picture run: the layout as the picture will draw it.
#include "app/picture_read.h"

#include "app/layer_census.h"
#include "app/message_buffer.h"
#include "app/picture_text.h"

// Only a cut stream gets a text of its own, since its size tells where the data stopped; the other
// ends pass the reader's message through unchanged.
std::string whyNotWhole(StreamEnd end, std::size_t size, const std::string& readerMessage) {
  if (end != StreamEnd::Truncated) return readerMessage;
  return "the stream ended before ENDLIB, at byte " + withThousands(size) + ".";
}

bool openLayout(const std::string& path, InputFile& input, Console& console) {
  if (!input.open(path)) {
    console.errf("Error: Unable to read \"%s\".\n", path.c_str());
    return false;
  }
  if (const std::optional<std::string>& refusal = input.refusal()) {
    console.errf("Error: \"%s\" %s.\n", path.c_str(), refusal->c_str());
    return false;
  }
  return true;
}

std::optional<PictureLayout> readPictureLayout(const std::string& inputPath, InputFile& input,
                                               const LayerTable& layers,
                                               const ChosenProcess& process, Console& console) {
  PictureLayout layout;
  layout.library = std::make_unique<CellLibrary>();
  // Set before the read because the progress callback below looks at it: only bytes that can be
  // opened again later may be released as the read moves on.
  layout.readAgain = input.isFile(inputPath);
  MessageBuffer readerMessages;
  // Both of the reader's outputs go to the buffer, so its messages stay off the user's console; on
  // a failed read the last one can still appear through whyNotWhole.
  Console reader(readerMessages.file(), readerMessages.file());
  // A named process file: what it draws of the stream is counted as the stream is read.
  LayerCounter counter;
  const StreamResult read = readLibrary(
      input.bytes(), layers, *layout.library, reader,
      [&](std::size_t prefix) {
        if (layout.readAgain) input.release(prefix);
      },
      process.named ? counter.observer() : LayerObserver{});
  if (read.end != StreamEnd::EndLib) {
    console.errf("Error: \"%s\" is not a whole GDS2 stream: %s\n", inputPath.c_str(),
                 whyNotWhole(read.end, input.bytes().size(), readerMessages.lastLine()).c_str());
    return std::nullopt;
  }
  // The share is worked out only after the ENDLIB test, as counts from part of a stream would
  // mislead.
  if (process.named) {
    LayerCensus census;
    census.uses = counter.uses();
    console.err(drawnShareNotice(process.name, drawnShare(census, process.table)));
  }
  layout.units = layoutUnits(read);
  return layout;
}

// The layout must hold a value on entry, and it is gone on return even when reopening fails. The
// flag is copied out first because reset destroys it.
bool releaseLayout(std::optional<PictureLayout>& layout, InputFile& input,
                   const std::string& inputPath, Console& console) {
  const bool readAgain = layout->readAgain;
  layout.reset();
  if (readAgain && !input.open(inputPath)) {
    console.errf("Error: Unable to read \"%s\".\n", inputPath.c_str());
    return false;
  }
  return true;
}
