// The process-file starter: the default stack, the process file's text and the command.
#include "app/process_starter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/input_file.h"
#include "app/message_buffer.h"
#include "base/version.h"

namespace {

// Turns a GDS2 stream into the text of an editable process file. runProcessStarter checks the
// arguments, reads the stream into a census and stops with a message unless the stream ended
// properly and holds something to draw. starterProcessFile then sizes the default stack from the
// stream's units, writes the explanatory header and walks the census's uses in order, adding one
// block for each while a running top carries the height from block to block. The text is built
// whole before it is printed, so these errors leave no partial file behind.
const char* const kStarterVersionLine = "layrender-process  version " LAYRENDER_VERSION "\n";

const char* const kStarterUsage =
    "Usage: layrender-process input.gds > process.txt\n"
    "\n"
    "Reads a GDS2 stream and writes to standard output a process file for layrender with one\n"
    "block per layer and datatype that the stream draws on, stacked in the order of their\n"
    "numbers with default heights, thicknesses and colours, ready to edit.\n"
    "\n"
    " -h, --help\tprint this text\n"
    " --version\tprint the version\n";

// %g drops trailing zeros, so that 300 is written as 300 and 0.5 as 0.5; ten digits keep large
// stack heights exact.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// `value` to six significant digits, so that a unit scale held in single precision gives
// round numbers (0.2 / 0.001f is 200, not 199.9999905).
double rounded(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return std::strtod(text, nullptr);
}

std::string fraction(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A number in a layer name: digits, with "m" in place of a minus sign.
std::string namePart(std::int32_t value) {
  std::string part = std::to_string(static_cast<std::int64_t>(value));
  // The minus sign is the first character of the text, so -5 becomes m5, which can stand in a
  // scene identifier.
  if (value < 0) part[0] = 'm';
  return part;
}

struct Colour {
  double red;
  double green;
  double blue;
};

// The n-th of a sequence of colours that stay apart: hues a golden angle apart, alternating
// between two saturations.
Colour colourAt(int n) {
  // The hue is scaled to 0..6: its whole part selects the sector and its fraction f blends between
  // two channels. For n = 0 it is 0.48, sector 0, which gives about (0.95, 0.60, 0.285); for n = 1
  // it is about 4.19, sector 4, which gives about (0.60, 0.52, 0.95).
  const double hue = std::fmod(0.08 + n * 0.6180339887498949, 1.0) * 6;
  const double saturation = n % 2 == 0 ? 0.7 : 0.45;
  const double value = 0.95;
  const int sector = static_cast<int>(hue) % 6;
  const double f = hue - std::floor(hue);
  const double p = value * (1 - saturation);
  const double q = value * (1 - saturation * f);
  const double t = value * (1 - saturation * (1 - f));
  switch (sector) {
    case 0:
      return {value, t, p};
    case 1:
      return {q, value, p};
    case 2:
      return {p, value, t};
    case 3:
      return {p, q, value};
    case 4:
      return {t, p, value};
    default:
      return {value, p, q};
  }
}

std::string counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Kinds with a count of zero are left out: 2 boundaries, no path and 1 text give "2 boundaries, 1
// text".
std::string contents(const LayerUse& use) {
  std::string text;
  const auto add = [&text](std::int64_t count, const char* one, const char* many) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += counted(count, one, many);
  };
  add(use.boundaries, "boundary", "boundaries");
  add(use.paths, "path", "paths");
  add(use.texts, "text", "texts");
  return text;
}

// Appends one complete block and the blank line after it. With `allDatatypes` the Datatype line is
// omitted, which makes the block match whatever datatype is looked up, so it has to follow the
// layer's more specific blocks.
void writeBlock(std::string& out, const std::string& comment, const std::string& name,
                const LayerUse& use, bool allDatatypes, double height, double thickness,
                const Colour& colour) {
  out += "# " + comment + "\n";
  out += "LayerStart: " + name + "\n";
  out += "Layer: " + std::to_string(use.layer) + "\n";
  if (!allDatatypes) out += "Datatype: " + std::to_string(use.datatype) + "\n";
  out += "Height: " + number(height) + "\n";
  out += "Thickness: " + number(thickness) + "\n";
  out += "Red: " + fraction(colour.red) + "\n";
  out += "Green: " + fraction(colour.green) + "\n";
  out += "Blue: " + fraction(colour.blue) + "\n";
  out += "Filter: 0\nMetal: 0\nShow: 1\nLayerEnd\n\n";
}

std::string header(const LayerCensus& census, std::string_view inputName,
                   const StarterStack& stack) {
  std::string out;
  out += "# Process file for layrender, started by layrender-process from \"";
  out += inputName;
  out += "\".\n#\n";
  if (census.unitScale > 0) {
    out += "# The stream's UNITS: " + number(rounded(census.unitScale)) + " user units and " +
           number(census.metresPerDbUnit) + " m per database unit.\n";
  } else {
    out += "# The stream has no UNITS record; the defaults assume 1 nm per database unit.\n";
  }
  out += "# Heights and thicknesses are in database units. Every block is " +
         number(stack.layerStep) +
         " thick (about 0.3 um)\n"
         "# and sits on top of the one before it, in the order of layer and datatype numbers,\n"
         "# so that each layer shows; that is not the process's stack. Edit each block: a name\n"
         "# (it becomes part of a scene identifier: letters, digits and _), the real height of\n"
         "# its base and its thickness, its colour, Filter above 0 to see through it, Metal: 1\n"
         "# for a metallic finish, and Show: 0 for the implant, marker and outline layers.\n"
         "# The comment above a block counts what the stream holds on it.\n"
         "#\n"
         "# Texts are looked up with datatype -1: only a block without a Datatype line serves\n"
         "# them, and the first block that matches wins. So a layer that holds texts gets one\n"
         "# block without a Datatype line, after the blocks of its datatypes (before them, it\n"
         "# would take their shapes as well). Texts are 0.2 user units thick and hang down from\n"
         "# their Height: a text block's Height is the top of its layer plus " +
         number(stack.textLift) +
         ",\n"
         "# so that the labels rest on the layer. Texts do not use the Thickness.\n";
  const auto& tops = census.topStructures;
  // The hint is left out when the single top structure is also the first one, since the default
  // then draws the whole layout already.
  if (!tops.empty() && (tops.size() > 1 || tops.front() != census.firstStructure)) {
    out += "#\n# layrender draws the first structure of the stream, " + census.firstStructure +
           ", unless -t names\n# another. Placed by no other structure:";
    // At most ten names are listed: 13 top structures give ten names and "and 3 more".
    for (std::size_t i = 0; i < tops.size() && i < 10; ++i) out += " " + tops[i];
    if (tops.size() > 10) out += " and " + std::to_string(tops.size() - 10) + " more";
    out += "\n# For the whole layout: layrender in.gds out.pov -p process.txt -t " + tops.back() +
           "\n";
  }
  out += "\n";
  return out;
}

}  // namespace

StarterStack starterStack(float unitScale, double metresPerDbUnit) {
  StarterStack stack;
  // The physical size is preferred, and the user unit is the fallback: 1e-9 m per database unit
  // gives a step of 0.3e-6 / 1e-9 = 300. An infinite size would make the step 0, hence the
  // finiteness test. A value that neither unit can supply keeps its default from StarterStack.
  if (metresPerDbUnit > 0 && std::isfinite(metresPerDbUnit)) {
    stack.layerStep = rounded(0.3e-6 / metresPerDbUnit);
  } else if (unitScale > 0) {
    stack.layerStep = rounded(0.3 / unitScale);  // user units taken as micrometres
  }
  if (unitScale > 0) stack.textLift = rounded(0.2 / unitScale);
  return stack;
}

// Relies on `census.uses` being ordered by layer, with datatype -1 last in its layer; nothing is
// sorted here. With a step of 300 and a lift of 200, shapes on 5/0, texts alone on 5/-1 and shapes
// on 6/0 get the heights 0, 500 and 500: the labels fill 300 to 500, and layer 6 starts above
// them.
std::string starterProcessFile(const LayerCensus& census, std::string_view inputName) {
  const StarterStack stack = starterStack(census.unitScale, census.metresPerDbUnit);
  std::string out = header(census, inputName, stack);
  double top = 0;  // the top of the stack so far
  int colours = 0;
  for (std::size_t i = 0; i < census.uses.size(); ++i) {
    const LayerUse& use = census.uses[i];
    const std::string layer = namePart(use.layer);
    if (use.datatype != -1) {
      writeBlock(
          out,
          std::to_string(use.layer) + "/" + std::to_string(use.datatype) + ": " + contents(use),
          "L" + layer + "_" + namePart(use.datatype), use, false, top, stack.layerStep,
          colourAt(colours++));
      top += stack.layerStep;
      continue;
    }
    // The block for every datatype of the layer comes last among the layer's blocks.
    const bool hasShapes = use.boundaries > 0 || use.paths > 0;
    // Looking at the previous use is enough because the uses of one layer are neighbours.
    const bool layerHasBlocks = i > 0 && census.uses[i - 1].layer == use.layer;
    std::string comment = std::to_string(use.layer) + ", every datatype: " + contents(use);
    if (hasShapes) {
      // The block's Height has to be the base of its shapes, and texts hang down from that same
      // Height, so here they cannot rest on top.
      if (use.texts > 0) comment += " (the texts hang below the layer's base)";
      writeBlock(out, comment + "; shapes without a DATATYPE record", "L" + layer + "_all", use,
                 true, top, stack.layerStep, colourAt(colours++));
      top += stack.layerStep;
      continue;
    }
    // A text block after other blocks of its layer reuses the colour handed out last, so that
    // labels match their layer; a layer with texts alone takes a new colour.
    Colour colour = layerHasBlocks ? colourAt(colours - 1) : colourAt(colours++);
    // Halfway to white, so that the labels stand out from the shapes below: 0.95 becomes 0.975 and
    // 0.285 becomes about 0.64.
    colour = {(colour.red + 1) / 2, (colour.green + 1) / 2, (colour.blue + 1) / 2};
    const double height = top + stack.textLift;
    writeBlock(out, comment, "L" + layer + "_text", use, true, height, 0, colour);
    top = height;  // the labels take their own place, so that no later layer buries them
  }
  return out;
}

namespace {

// Writes to standard error, because standard output is normally redirected into the process file;
// the returned 1 is the exit status.
int usageError(Console& console, const char* message) {
  console.err(message);
  console.err(kStarterUsage);
  return 1;
}

}  // namespace

int runProcessStarter(int argc, const char* const* argv, Console& console) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    console.out(kStarterUsage);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    console.out(kStarterVersionLine);
    return 0;
  }
  if (argc != 2) return usageError(console, "Error: Give one GDS2 file.\n\n");
  const char* path = argv[1];
  // A lone "-" is not treated as an option and goes on as the path.
  if (path[0] == '-' && path[1] != '\0') {
    return usageError(console, "Error: Unknown option.\n\n");
  }

  InputFile input;
  if (!input.open(path)) {
    console.errf("Error: Unable to read \"%s\".\n", path);
    return 1;
  }
  if (const std::optional<std::string>& refusal = input.refusal()) {
    console.errf("Error: \"%s\" %s.\n", path, refusal->c_str());
    return 1;
  }
  // Holds back the reader's messages, so that a malformed stream is reported in one line that
  // names the file and quotes the last message.
  MessageBuffer messages;
  Console readerConsole(messages.file(), messages.file());
  // The callback passes the length of a finished prefix on to the input while the census is still
  // being taken. After the close below, the census is the sole source for the output.
  const LayerCensus census = takeLayerCensus(
      input.bytes(), readerConsole, [&input](std::size_t prefix) { input.release(prefix); });
  input.close();

  switch (census.end) {
    case StreamEnd::EndLib:
      break;
    case StreamEnd::Truncated:
      console.errf("Error: \"%s\" ends before its ENDLIB record: not a whole GDS2 stream.\n", path);
      return 1;
    case StreamEnd::UnknownRecord:
    case StreamEnd::MalformedRecord:
      console.errf("Error: \"%s\" is not a sound GDS2 stream: %s\n", path,
                   messages.lastLine().c_str());
      return 1;
  }
  if (census.uses.empty()) {
    console.errf("Error: \"%s\" holds no boundary, path or text; no process file written.\n", path);
    return 1;
  }
  console.out(starterProcessFile(census, path));
  return 0;
}
