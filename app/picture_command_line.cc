// Reading layrender-picture's options: values checked one by one, each error in one line.
#include "app/picture_command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/picture_files.h"
#include "app/process_choice.h"
#include "base/version.h"

// Turns the arguments of layrender-picture into a PictureCommand in two passes. readArguments
// walks argv, finds each option in kPictureOptions and calls the entry's function, which checks
// the value and stores it in a shared Reading. A refused value comes back as the wording of what
// the option takes, and readArguments builds the error line around it. Once everything is read,
// settle checks the options against each other and the two paths, so the order in which they were
// typed does not matter there. A request for the help or version text ends the first pass early
// and skips the second.
const char* const kPictureVersionLine = "layrender-picture  version " LAYRENDER_VERSION "\n";

// Defaults, ranges and word lists stand here as plain text. They repeat what PictureOptions and
// the setters below hold (1920x1080 and Quality::Good, for example), so a change to one needs the
// same change here.
const char* const kPictureUsage =
    "Usage: layrender-picture IN.gds OUT.png [options]\n"
    "\n"
    "Turns a GDS2 layout into a picture: finds the top structure, chooses the process file,\n"
    "frames the top as placed, writes the scene and renders it with POV-Ray (povray).\n"
    "OUT.glb or OUT.gltf writes the layout as glTF 2.0 instead (for Blender, three.js), and\n"
    "OUT.html one page that turns it in a browser and gives the command line of its view.\n"
    "\n"
    "What to draw\n"
    "  --top NAME            the top structure (default: the unplaced one with most shapes)\n"
    "  --process FILE        the process file (default: the shipped one that fits the layers)\n"
    "  --pdk sky130|gf180mcu|ihp-sg13g2  the shipped process file of that PDK\n"
    "  --labels auto|on|off  text labels (auto: those a reader can read in this picture:\n"
    "                        letters of 8 pixels or more; of two that overlap, the larger,\n"
    "                        then the higher layer's)\n"
    "  --hide NAME,...       hide these layers (names of the process file)\n"
    "  --only NAME,...       draw only these layers\n"
    "  --zscale F            heights and thicknesses multiplied by F\n"
    "View\n"
    "  --view iso|top|front|side  (default iso: from the front left, above)\n"
    "  --window X0,Y0,X1,Y1  only this rectangle, cut exactly at its edge, in micrometres\n"
    "                        as the layout shows them\n"
    "  --cut x=X|y=Y         a cross-section: cut along the line x = X (or y = Y) in\n"
    "                        micrometres, seen square to the cut face\n"
    "  --keep below|above    the side of the cut that is kept (default below: the lesser x\n"
    "                        or y)\n"
    "  --zoom F              closer by F (a narrower field)\n"
    "  --azimuth DEG         the camera's direction seen from above (0: from +x, 270: front)\n"
    "  --elevation DEG       the camera's height above the layout's plane\n"
    "  --background COLOUR   a name (white, black, grey), #rrggbb or r,g,b from 0 to 1\n"
    "Picture\n"
    "  --size WxH            (default 1920x1080)\n"
    "  --quality draft|good|best  anti-aliasing (default good)\n"
    "  --threads N           POV-Ray's threads (default: every core it may use)\n"
    "  --turntable N         N frames of an orbit: OUT.png numbered, or one OUT.mp4|webm|gif\n"
    "  --legend              the drawn layers' colours and names in the picture's corner\n"
    "  --scale-bar           a bar of a round length in micrometres\n"
    "  --title TEXT|auto     a title (auto: the top structure's name and the PDK)\n"
    "  --keep-scene FILE     keep the POV-Ray scene\n"
    "  --dry-run             write the scene, print the POV-Ray command, render nothing\n"
    "  -h, --help            print this text\n"
    "  --version             print the version\n"
    "Farm\n"
    "  --farm parallel|slurm|script  render on many machines: GNU parallel (here or on the\n"
    "                        --hosts), a Slurm job array, or a job folder to submit by hand\n"
    "  --bands N             a still in N row bands (default: one per worker)\n"
    "  --hosts FILE          GNU parallel's sshlogin file (\"4/host1\", \"user@host2\")\n"
    "  --slurm-args \"...\"    sbatch's options: partition, time, memory\n"
    "  --no-wait             Slurm: return once the jobs are submitted\n"
    "  --farm-dir DIR        the folder the jobs share (default: OUT's folder)\n";

namespace {

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// for "2.5um" stop falls short of end and the text is refused. Spaces in front and a leading "+"
// are refused too, and the decimal point is a dot whatever the locale.
bool parseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which would slip past range checks such as number <= 0;
  // isfinite keeps them out. A number too large for a double, such as "1e999", arrives as an error
  // instead.
  return error == std::errc() && stop == end && std::isfinite(value);
}

// Works like parseNumber for an int: "12x" fails because stop is short of end, and digits too many
// for an int fail with an error. A minus sign is accepted, so the callers check the range
// themselves.
bool parseCount(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Gives one part more than there are commas and keeps the empty ones: "a,,b" becomes "a", "" and
// "b", and an empty text becomes one empty part. setLayers and numbers count on seeing the empty
// parts to refuse them.
std::vector<std::string> splitCommas(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // With no comma left, npos as the length takes the rest of the text; that last part is added
    // before the loop ends.
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Exactly `count` numbers or none at all. "1,2,3," splits into four parts, so a trailing comma is
// refused when three are wanted.
std::optional<std::vector<double>> numbers(std::string_view text, std::size_t count) {
  const std::vector<std::string> parts = splitCommas(text);
  if (parts.size() != count) return std::nullopt;
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!parseNumber(parts[i], values[i])) return std::nullopt;
  }
  return values;
}

std::string rgb(double r, double g, double b) {
  char text[80];
  // Four significant digits: 128 / 255 is written as 0.502.
  std::snprintf(text, sizeof text, "rgb <%.4g,%.4g,%.4g>", r, g, b);
  return text;
}

// What the options fill as the command line is read.
struct Reading {
  PictureOptions options;
  std::string keep;              // --keep, applied to --cut once every option is read
  const char* output = nullptr;  // --help's or --version's text: nothing more is read
};

// Applies an option's value to `r`: nullptr when the value is taken, else what the option takes,
// for its error line ("Error: --zoom takes a number above 0, not ...").
using ApplyOption = const char* (*)(Reading& r, const std::string& value);

// An option of the command line: "--name VALUE" and "--name=VALUE" when it takes a value, else
// "--name" alone.
struct PictureOption {
  std::string_view name;
  // Decides whether readArguments takes the next argument as the value; when false, "--name=VALUE"
  // is refused as an unknown option.
  bool takesValue;
  // Also called for an option without a value, then with an empty string that the function
  // ignores.
  ApplyOption apply;
};

// One of a few words, each standing for a value: `into` set to the value of `word`, or
// `expected` when it is none of them.
template <typename T, std::size_t N, typename Into>
const char* choose(const std::pair<std::string_view, T> (&words)[N], const std::string& word,
                   Into& into, const char* expected) {
  for (const auto& [text, value] : words) {
    if (word == text) {
      // Into is a type of its own so that the value can go into a plain enum, as for --view, or
      // into an optional, as for --farm. When no word matches, `into` keeps what it had.
      into = value;
      return nullptr;
    }
  }
  return expected;
}

// The words are matched exactly, case included. They are repeated in the error wording in
// kPictureOptions and in the help text, so a new word belongs in all three places; the same holds
// for the tables below.
constexpr std::pair<std::string_view, ViewKind> kViews[] = {{"iso", ViewKind::Iso},
                                                            {"top", ViewKind::Top},
                                                            {"front", ViewKind::Front},
                                                            {"side", ViewKind::Side}};
constexpr std::pair<std::string_view, Quality> kQualities[] = {
    {"draft", Quality::Draft}, {"good", Quality::Good}, {"best", Quality::Best}};
constexpr std::pair<std::string_view, LabelChoice> kLabelChoices[] = {
    {"auto", LabelChoice::Auto}, {"on", LabelChoice::On}, {"off", LabelChoice::Off}};
constexpr std::pair<std::string_view, FarmEngine> kFarmEngines[] = {
    {"parallel", FarmEngine::Parallel},
    {"slurm", FarmEngine::Slurm},
    {"script", FarmEngine::Script}};

// A whole number from `low` to `high`, or none.
std::optional<int> countFrom(const std::string& value, int low, int high) {
  int count = 0;
  // Both bounds are included: with 1 to 512, "512" is taken and "0" is not.
  if (!parseCount(value, count) || count < low || count > high) return std::nullopt;
  return count;
}

// The names come from kShippedPdks, but the error wording lists them by hand and has to follow
// when that list changes.
const char* setPdk(Reading& r, const std::string& value) {
  if (std::find(std::begin(kShippedPdks), std::end(kShippedPdks), value) ==
      std::end(kShippedPdks)) {
    return "sky130, gf180mcu or ihp-sg13g2";
  }
  r.options.pdk = value;
  return nullptr;
}

// Repeated options add up: --hide a,b and then --hide c leave three names in the list. Every name
// is checked before any is added, so a refused value leaves the list as it was. Whether the
// process file has such a layer cannot be known yet and is left to chooseLayers.
const char* setLayers(std::vector<std::string>& list, const std::string& value) {
  std::vector<std::string> names = splitCommas(value);
  for (const std::string& layer : names) {
    if (layer.empty()) return "layer names separated by commas";
  }
  list.insert(list.end(), names.begin(), names.end());
  return nullptr;
}

const char* setZscale(Reading& r, const std::string& value) {
  double number = 0;
  if (!parseNumber(value, number) || number <= 0 || number > 1000) {
    return "a number above 0, at most 1000";
  }
  r.options.zscale = number;
  return nullptr;
}

// The value is any two opposite corners: "5,8,1,2" is stored as xmin 1, ymin 2, xmax 5, ymax 8, so
// later code can rely on the minimum being below the maximum.
const char* setWindow(Reading& r, const std::string& value) {
  const auto v = numbers(value, 4);
  // Equal x or equal y would leave a rectangle without area. The test of v has to come first,
  // since the others read through it.
  if (!v || (*v)[0] == (*v)[2] || (*v)[1] == (*v)[3]) {
    return "X0,Y0,X1,Y1 in micrometres, a rectangle of some size";
  }
  r.options.window = Box<double>{std::min((*v)[0], (*v)[2]), std::min((*v)[1], (*v)[3]),
                                 std::max((*v)[0], (*v)[2]), std::max((*v)[1], (*v)[3])};
  return nullptr;
}

const char* setCut(Reading& r, const std::string& value) {
  const std::string_view text = value;
  double at = 0;
  // The length is tested first so that the two characters can be read; the shortest value that
  // passes is like "x=0".
  if (text.size() < 3 || (text[0] != 'x' && text[0] != 'y') || text[1] != '=' ||
      !parseNumber(text.substr(2), at)) {
    return "x=X or y=Y in micrometres";
  }
  // The kept side is set to the lesser one for now; settle writes the final choice once --keep is
  // known.
  r.options.cut = Cut{text[0] == 'x', at, false};
  return nullptr;
}

// The word is kept in Reading because --keep may come before --cut, when there is no Cut to write
// to, and because a later --cut would replace the whole Cut.
const char* setKeep(Reading& r, const std::string& value) {
  if (value != "below" && value != "above") return "below or above";
  r.keep = value;
  return nullptr;
}

// There is no upper limit, and as with the other single values a repeated option replaces the
// earlier one.
const char* setZoom(Reading& r, const std::string& value) {
  double number = 0;
  if (!parseNumber(value, number) || number <= 0) return "a number above 0";
  r.options.zoom = number;
  return nullptr;
}

// Any finite angle is taken and stored as given, without bringing it into 0 to 360, so -90 stays
// -90.
const char* setAzimuth(Reading& r, const std::string& value) {
  double number = 0;
  if (!parseNumber(value, number)) return "degrees";
  r.options.azimuth = number;
  return nullptr;
}

// Both ends are included, so the camera may look straight down or straight up.
const char* setElevation(Reading& r, const std::string& value) {
  double number = 0;
  if (!parseNumber(value, number) || number < -90 || number > 90) {
    return "degrees from -90 to 90";
  }
  r.options.elevation = number;
  return nullptr;
}

// What is stored is the colour as povrayColour writes it, not the user's text: "white" is kept as
// "rgb <1,1,1>".
const char* setBackground(Reading& r, const std::string& value) {
  const std::optional<std::string> colour = povrayColour(value);
  if (!colour) return "a colour: white, black, grey, #rrggbb or r,g,b from 0 to 1";
  r.options.background = *colour;
  return nullptr;
}

// Splits at the first "x": "800x600" gives 800 and 600, while "800x600x2" leaves "600x2" for the
// height, which parseCount refuses. The numbers go into locals first, so a refused value leaves
// the default size untouched.
const char* setSize(Reading& r, const std::string& value) {
  const std::size_t x = value.find('x');
  int w = 0;
  int h = 0;
  if (x == std::string::npos || !parseCount(std::string_view(value).substr(0, x), w) ||
      !parseCount(std::string_view(value).substr(x + 1), h) || w < 1 || h < 1 || w > 32768 ||
      h > 32768) {
    return "WIDTHxHEIGHT in pixels, each from 1 to 32768";
  }
  r.options.width = w;
  r.options.height = h;
  return nullptr;
}

// 0 is refused because it is the field's own mark for every processor, which leaving the option
// out already gives. The lower bound of 1 also means the cast to unsigned never meets a negative
// number.
const char* setThreads(Reading& r, const std::string& value) {
  const std::optional<int> count = countFrom(value, 1, 512);
  if (!count) return "a count from 1 to 512";
  r.options.threads = static_cast<unsigned>(*count);
  return nullptr;
}

// 0 is refused because the field uses it for a still; settle and farmRefusal test for a value
// above 0.
const char* setTurntable(Reading& r, const std::string& value) {
  const std::optional<int> count = countFrom(value, 1, 3600);
  if (!count) return "a count of frames from 1 to 3600";
  r.options.turntable = *count;
  return nullptr;
}

// "auto" is stored like any other text; its meaning is worked out later, when the top structure
// and the PDK are known.
const char* setTitle(Reading& r, const std::string& value) {
  if (value.empty()) return "a text, or auto for the top structure's name and the PDK";
  r.options.title = value;
  return nullptr;
}

// The field's 0 stands for an option that was not given, which is why counting starts at 1 and
// farmRefusal can test for a value above 0.
const char* setBands(Reading& r, const std::string& value) {
  const std::optional<int> count = countFrom(value, 1, 1000);
  if (!count) return "a count of bands from 1 to 1000";
  r.options.bands = *count;
  return nullptr;
}

// sbatch's options, split into words at spaces, tabs and line ends.
const char* setSlurmArgs(Reading& r, const std::string& value) {
  // A second --slurm-args replaces the first, unlike --hide and --only, which add up.
  r.options.slurmArgs.clear();
  std::size_t at = 0;
  while (true) {
    // Runs of blanks count as one gap, so "-p long  -t 60" gives four words. Quotes have no
    // special meaning here: a quoted text with a space in it is split as well.
    at = value.find_first_not_of(" \t\n", at);
    if (at == std::string::npos) break;
    const std::size_t end = value.find_first_of(" \t\n", at);
    // For the last word `end` is npos; substr then stops at the end of the value, and the next
    // search, starting from npos, finds nothing and ends the loop.
    r.options.slurmArgs.push_back(value.substr(at, end - at));
    at = end;
  }
  return nullptr;
}

// Setting output is what stops the loop in readArguments, and it later makes
// parsePictureCommandLine return the text with status 0.
const char* showHelp(Reading& r, const std::string&) {
  r.output = kPictureUsage;
  return nullptr;
}

// Stops the reading just as showHelp does, so whichever of the two comes first on the command line
// is the one printed.
const char* showVersion(Reading& r, const std::string&) {
  r.output = kPictureVersionLine;
  return nullptr;
}

// An option whose value is kept as given, in `member` of the options.
template <auto member>
const char* setText(Reading& r, const std::string& value) {
  // Assigning fills the optional even when the value is empty, so "--top=" counts as given, with
  // an empty name.
  r.options.*member = value;
  return nullptr;
}

// An option without a value, that turns `member` of the options on.
template <auto member>
const char* setFlag(Reading& r, const std::string&) {
  r.options.*member = true;
  return nullptr;
}

// Every option of layrender-picture, in the order of its help text.
constexpr PictureOption kPictureOptions[] = {
    // What to draw
    {"--top", true, setText<&PictureOptions::top>},
    {"--process", true, setText<&PictureOptions::processPath>},
    {"--pdk", true, setPdk},
    {"--labels", true,
     [](Reading& r, const std::string& v) {
       // The lambdas in this table capture nothing, which is what lets them convert to the plain
       // function pointer ApplyOption.
       return choose(kLabelChoices, v, r.options.labels, "auto, on or off");
     }},
    {"--hide", true, [](Reading& r, const std::string& v) { return setLayers(r.options.hide, v); }},
    {"--only", true, [](Reading& r, const std::string& v) { return setLayers(r.options.only, v); }},
    {"--zscale", true, setZscale},
    // View
    {"--view", true,
     [](Reading& r, const std::string& v) {
       return choose(kViews, v, r.options.view, "iso, top, front or side");
     }},
    {"--window", true, setWindow},
    {"--cut", true, setCut},
    {"--keep", true, setKeep},
    {"--zoom", true, setZoom},
    {"--azimuth", true, setAzimuth},
    {"--elevation", true, setElevation},
    {"--background", true, setBackground},
    // Picture
    {"--size", true, setSize},
    {"--quality", true,
     [](Reading& r, const std::string& v) {
       return choose(kQualities, v, r.options.quality, "draft, good or best");
     }},
    {"--threads", true, setThreads},
    {"--turntable", true, setTurntable},
    {"--legend", false, setFlag<&PictureOptions::legend>},
    {"--scale-bar", false, setFlag<&PictureOptions::scaleBar>},
    {"--title", true, setTitle},
    {"--keep-scene", true, setText<&PictureOptions::keepScene>},
    {"--dry-run", false, setFlag<&PictureOptions::dryRun>},
    {"-h", false, showHelp},
    {"--help", false, showHelp},
    {"--version", false, showVersion},
    // Farm
    {"--farm", true,
     [](Reading& r, const std::string& v) {
       return choose(kFarmEngines, v, r.options.farm, "parallel, slurm or script");
     }},
    {"--bands", true, setBands},
    {"--hosts", true, setText<&PictureOptions::hosts>},
    {"--slurm-args", true, setSlurmArgs},
    {"--no-wait", false, setFlag<&PictureOptions::noWait>},
    {"--farm-dir", true, setText<&PictureOptions::farmDir>},
};

// The name must match in full, dashes included; shortened names are not found. The pointer leads
// into the constant table, so it stays valid for the whole run, and nullptr means there is no such
// option.
const PictureOption* findOption(std::string_view name) {
  for (const PictureOption& option : kPictureOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Reads the arguments into `r` (options) and `paths` (the rest), up to --help or --version;
// the error line of the first argument that is wrong, if any.
std::optional<std::string> readArguments(int argc, const char* const* argv, Reading& r,
                                         std::vector<std::string>& paths) {
  // Starts at 1 to pass over the program's name. Since reading stops once output is set, "--help
  // --bogus" prints the help, while "--bogus --help" is an error.
  for (int i = 1; i < argc && !r.output; ++i) {
    const std::string_view argument = argv[i];
    // An empty argument or a lone "-" counts as a path. There is no "--" to end the options: it is
    // looked up like any name and refused as unknown.
    if (argument.size() < 2 || argument[0] != '-') {
      paths.emplace_back(argument);
      continue;
    }
    // Only the first "=" separates name and value, so "--cut=x=5" gives the name "--cut" and the
    // value "x=5". Without one, npos makes the whole argument the name.
    const std::size_t equals = argument.find('=');
    const std::string name(argument.substr(0, equals));
    const PictureOption* option = findOption(name);
    // A value attached to an option that takes none, as in "--legend=1", is refused here rather
    // than dropped.
    if (!option || (!option->takesValue && equals != std::string_view::npos)) {
      return "Error: Unknown option \"" + std::string(argument) +
             "\"; layrender-picture --help lists the options.";
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(argument.substr(equals + 1));
    } else if (option->takesValue) {
      if (i + 1 >= argc) return "Error: " + name + " needs a value.";
      // The next argument is taken whatever it looks like. That lets "--azimuth -30" work, and it
      // also means "--top --legend" asks for a structure named "--legend".
      value = argv[++i];
    }
    if (const char* expected = option->apply(r, value)) {
      return "Error: " + name + " takes " + expected + ", not \"" + value + "\".";
    }
  }
  return std::nullopt;
}

// The farm's options against each other and the picture `output`: the error line of the first
// that do not go together, if any.
std::optional<std::string> farmRefusal(const PictureOptions& o, const std::string& output) {
  // Without --farm, an option that has a meaning only on a farm is an error, so that it is not
  // silently ignored.
  if (!o.farm) {
    // Names one option, in this fixed order and not in the order typed. A --slurm-args of nothing
    // but blanks left an empty list and so counts as not given.
    const char* farmOnly = o.bands > 0            ? "--bands"
                           : o.hosts              ? "--hosts"
                           : !o.slurmArgs.empty() ? "--slurm-args"
                           : o.noWait             ? "--no-wait"
                           : o.farmDir            ? "--farm-dir"
                                                  : nullptr;
    if (farmOnly) return "Error: " + std::string(farmOnly) + " goes with --farm.";
    return std::nullopt;
  }
  if (o.dryRun) return "Error: Give --dry-run or --farm, not both (--farm script renders nothing).";
  // From here on o.farm is known to be set, which the reads of *o.farm depend on.
  if (o.hosts && *o.farm != FarmEngine::Parallel) {
    return "Error: --hosts goes with --farm parallel.";
  }
  if ((!o.slurmArgs.empty() || o.noWait) && *o.farm != FarmEngine::Slurm) {
    // When both options are given, the line names --no-wait.
    return std::string("Error: ") + (o.noWait ? "--no-wait" : "--slurm-args") +
           " goes with --farm slurm.";
  }
  // Refuses a known kind that is neither for turntables only nor .png. An output of no known kind
  // gives a null pointer and passes here; settle has already put the path through
  // outputKindRefusal.
  if (const OutputKind* kind = outputKindOf(output);
      kind && !kind->turntableOnly && std::string_view(kind->extension) != ".png") {
    return "Error: --farm renders pictures with POV-Ray: give a .png.";
  }
  // The work is shared out in one way at a time: by frame for a turntable, by row band for a
  // still.
  if (o.bands > 0 && o.turntable > 0) {
    return "Error: A turntable is farmed out by frame; --bands goes with a still.";
  }
  return std::nullopt;
}

// The options read against each other and the paths, --keep applied to --cut: the error line
// of the first that do not go together, if any.
std::optional<std::string> settle(PictureOptions& o, const std::string& keep,
                                  const std::vector<std::string>& paths) {
  // Comes first because the checks below read paths[1].
  if (paths.size() != 2) {
    return "Error: Give the layout and the picture: layrender-picture IN.gds OUT.png "
           "[options] (--help lists them).";
  }
  if (o.processPath && o.pdk) return "Error: Give --process or --pdk, not both.";
  // An empty `keep` means the option was not given, since setKeep stores nothing but "below" or
  // "above".
  if (!keep.empty() && !o.cut) return "Error: --keep goes with --cut.";
  if (o.cut) {
    if (o.window) return "Error: Give --window or --cut, not both.";
    // Without --keep the comparison is false, which gives the default of keeping the lesser side.
    o.cut->keepAbove = keep == "above";
  }
  // The kind of output is settled before the farm's options, so an error in the path itself is the
  // one reported when both are wrong.
  if (auto refusal = outputKindRefusal(paths[1], o.turntable > 0)) return refusal;
  return farmRefusal(o, paths[1]);
}

}  // namespace

// Tries the names, then "#rrggbb", then three numbers. For example "#ff8000" gives 255, 128 and 0,
// each divided by 255, and so "rgb <1,0.502,0>".
std::optional<std::string> povrayColour(const std::string& text) {
  if (text == "white") return rgb(1, 1, 1);
  if (text == "black") return rgb(0, 0, 0);
  if (text == "grey" || text == "gray") return rgb(0.5, 0.5, 0.5);
  if (text.size() == 7 && text[0] == '#') {
    int channel[3];
    for (int i = 0; i < 3; ++i) {
      // Skips the "#" and two digits for each earlier channel, so red starts at 1, green at 3 and
      // blue at 5.
      const char* start = text.data() + 1 + 2 * i;
      const auto [stop, error] = std::from_chars(start, start + 2, channel[i], 16);
      if (error != std::errc() || stop != start + 2) return std::nullopt;
    }
    return rgb(channel[0] / 255.0, channel[1] / 255.0, channel[2] / 255.0);
  }
  // A "#" text of another length also ends up here; "#fff" is a single part instead of three, so
  // the result is none.
  const auto v = numbers(text, 3);
  if (!v) return std::nullopt;
  for (double c : *v) {
    if (c < 0 || c > 1) return std::nullopt;
  }
  return rgb((*v)[0], (*v)[1], (*v)[2]);
}

// Prints nothing and does not exit: the caller acts on exitStatus, which stays empty when there is
// a picture to make.
PictureCommand parsePictureCommandLine(int argc, const char* const* argv) {
  PictureCommand command;
  Reading r;
  std::vector<std::string> paths;
  std::optional<std::string> error = readArguments(argc, argv, r, paths);
  // Left out after --help or --version, which need no paths and would otherwise fail the count of
  // two.
  if (!error && !r.output) error = settle(r.options, r.keep, paths);
  // The options are handed over in every case; after an error or a help request they hold just
  // what was read up to that point, and the paths in them are still empty.
  command.options = std::move(r.options);
  if (error) {
    command.error = std::move(*error);
    command.exitStatus = 1;
  } else if (r.output) {
    command.output = r.output;
    command.exitStatus = 0;
  } else {
    // settle has made sure there are exactly two paths by now: the layout first, then the picture.
    command.options.inputPath = paths[0];
    command.options.outputPath = paths[1];
  }
  return command;
}
