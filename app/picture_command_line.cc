// Reading layrender-picture's options: values checked one by one, each error in one line.
#include "app/picture_command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/picture_files.h"
#include "app/process_choice.h"
#include "base/version.h"

const char* const kPictureVersionLine = "layrender-picture  version " LAYRENDER_VERSION "\n";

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

bool parseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

bool parseCount(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

std::vector<std::string> splitCommas(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::optional<std::vector<double>> numbers(std::string_view text, std::size_t count) {
  const std::vector<std::string> parts = splitCommas(text);
  if (parts.size() != count) return std::nullopt;
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!parseNumber(parts[i], values[i])) return std::nullopt;
  }
  return values;
}

const char* const kValueOptions[] = {
    "--top",      "--process",   "--pdk",  "--view",       "--window",    "--zoom",
    "--azimuth",  "--elevation", "--size", "--quality",    "--threads",   "--zscale",
    "--labels",   "--hide",      "--only", "--background", "--turntable", "--keep-scene",
    "--cut",      "--keep",      "--farm", "--bands",      "--hosts",     "--slurm-args",
    "--farm-dir", "--title"};

bool takesValue(std::string_view name) {
  for (const char* option : kValueOptions) {
    if (name == option) return true;
  }
  return false;
}

// Sets the option `name` from `value`; false with `error` set when the value is not one.
bool apply(PictureOptions& o, std::string_view name, const std::string& value, std::string& error,
           std::string& keep) {
  const auto bad = [&](const char* expected) {
    error = "Error: " + std::string(name) + " takes " + expected + ", not \"" + value + "\".";
    return false;
  };
  double number = 0;
  int count = 0;
  if (name == "--top") {
    o.top = value;
  } else if (name == "--process") {
    o.processPath = value;
  } else if (name == "--pdk") {
    if (std::find(std::begin(kShippedPdks), std::end(kShippedPdks), value) ==
        std::end(kShippedPdks)) {
      return bad("sky130, gf180mcu or ihp-sg13g2");
    }
    o.pdk = value;
  } else if (name == "--view") {
    if (value == "iso") {
      o.view = ViewKind::Iso;
    } else if (value == "top") {
      o.view = ViewKind::Top;
    } else if (value == "front") {
      o.view = ViewKind::Front;
    } else if (value == "side") {
      o.view = ViewKind::Side;
    } else {
      return bad("iso, top, front or side");
    }
  } else if (name == "--window") {
    const auto v = numbers(value, 4);
    if (!v || (*v)[0] == (*v)[2] || (*v)[1] == (*v)[3]) {
      return bad("X0,Y0,X1,Y1 in micrometres, a rectangle of some size");
    }
    o.window = Box<double>{std::min((*v)[0], (*v)[2]), std::min((*v)[1], (*v)[3]),
                           std::max((*v)[0], (*v)[2]), std::max((*v)[1], (*v)[3])};
  } else if (name == "--cut") {
    const std::string_view text = value;
    double at = 0;
    if (text.size() < 3 || (text[0] != 'x' && text[0] != 'y') || text[1] != '=' ||
        !parseNumber(text.substr(2), at)) {
      return bad("x=X or y=Y in micrometres");
    }
    o.cut = Cut{text[0] == 'x', at, false};
  } else if (name == "--keep") {
    if (value != "below" && value != "above") return bad("below or above");
    keep = value;
  } else if (name == "--zoom") {
    if (!parseNumber(value, number) || number <= 0) return bad("a number above 0");
    o.zoom = number;
  } else if (name == "--azimuth") {
    if (!parseNumber(value, number)) return bad("degrees");
    o.azimuth = number;
  } else if (name == "--elevation") {
    if (!parseNumber(value, number) || number < -90 || number > 90) {
      return bad("degrees from -90 to 90");
    }
    o.elevation = number;
  } else if (name == "--size") {
    const std::size_t x = value.find('x');
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !parseCount(std::string_view(value).substr(0, x), w) ||
        !parseCount(std::string_view(value).substr(x + 1), h) || w < 1 || h < 1 || w > 32768 ||
        h > 32768) {
      return bad("WIDTHxHEIGHT in pixels, each from 1 to 32768");
    }
    o.width = w;
    o.height = h;
  } else if (name == "--quality") {
    if (value == "draft") {
      o.quality = Quality::Draft;
    } else if (value == "good") {
      o.quality = Quality::Good;
    } else if (value == "best") {
      o.quality = Quality::Best;
    } else {
      return bad("draft, good or best");
    }
  } else if (name == "--threads") {
    if (!parseCount(value, count) || count < 1 || count > 512) return bad("a count from 1 to 512");
    o.threads = static_cast<unsigned>(count);
  } else if (name == "--zscale") {
    if (!parseNumber(value, number) || number <= 0 || number > 1000) {
      return bad("a number above 0, at most 1000");
    }
    o.zscale = number;
  } else if (name == "--labels") {
    if (value == "auto") {
      o.labels = LabelChoice::Auto;
    } else if (value == "on") {
      o.labels = LabelChoice::On;
    } else if (value == "off") {
      o.labels = LabelChoice::Off;
    } else {
      return bad("auto, on or off");
    }
  } else if (name == "--hide" || name == "--only") {
    std::vector<std::string> names = splitCommas(value);
    for (const std::string& layer : names) {
      if (layer.empty()) return bad("layer names separated by commas");
    }
    auto& list = name == "--hide" ? o.hide : o.only;
    list.insert(list.end(), names.begin(), names.end());
  } else if (name == "--background") {
    const std::optional<std::string> colour = povrayColour(value);
    if (!colour) return bad("a colour: white, black, grey, #rrggbb or r,g,b from 0 to 1");
    o.background = *colour;
  } else if (name == "--turntable") {
    if (!parseCount(value, count) || count < 1 || count > 3600) {
      return bad("a count of frames from 1 to 3600");
    }
    o.turntable = count;
  } else if (name == "--title") {
    if (value.empty()) return bad("a text, or auto for the top structure's name and the PDK");
    o.title = value;
  } else if (name == "--keep-scene") {
    o.keepScene = value;
  } else if (name == "--farm") {
    if (value == "parallel") {
      o.farm = FarmEngine::Parallel;
    } else if (value == "slurm") {
      o.farm = FarmEngine::Slurm;
    } else if (value == "script") {
      o.farm = FarmEngine::Script;
    } else {
      return bad("parallel, slurm or script");
    }
  } else if (name == "--bands") {
    if (!parseCount(value, count) || count < 1 || count > 1000) {
      return bad("a count of bands from 1 to 1000");
    }
    o.bands = count;
  } else if (name == "--hosts") {
    o.hosts = value;
  } else if (name == "--slurm-args") {
    o.slurmArgs.clear();
    std::size_t at = 0;
    while (true) {
      at = value.find_first_not_of(" \t\n", at);
      if (at == std::string::npos) break;
      const std::size_t end = value.find_first_of(" \t\n", at);
      o.slurmArgs.push_back(value.substr(at, end - at));
      at = end;
    }
  } else if (name == "--farm-dir") {
    o.farmDir = value;
  }
  return true;
}

std::string rgb(double r, double g, double b) {
  char text[80];
  std::snprintf(text, sizeof text, "rgb <%.4g,%.4g,%.4g>", r, g, b);
  return text;
}

}  // namespace

std::optional<std::string> povrayColour(const std::string& text) {
  if (text == "white") return rgb(1, 1, 1);
  if (text == "black") return rgb(0, 0, 0);
  if (text == "grey" || text == "gray") return rgb(0.5, 0.5, 0.5);
  if (text.size() == 7 && text[0] == '#') {
    int channel[3];
    for (int i = 0; i < 3; ++i) {
      const char* start = text.data() + 1 + 2 * i;
      const auto [stop, error] = std::from_chars(start, start + 2, channel[i], 16);
      if (error != std::errc() || stop != start + 2) return std::nullopt;
    }
    return rgb(channel[0] / 255.0, channel[1] / 255.0, channel[2] / 255.0);
  }
  const auto v = numbers(text, 3);
  if (!v) return std::nullopt;
  for (double c : *v) {
    if (c < 0 || c > 1) return std::nullopt;
  }
  return rgb((*v)[0], (*v)[1], (*v)[2]);
}

PictureCommand parsePictureCommandLine(int argc, const char* const* argv) {
  PictureCommand command;
  const auto fail = [&command](std::string message) {
    command.error = std::move(message);
    command.exitStatus = 1;
    return command;
  };
  std::vector<std::string> paths;
  std::string keep;  // --keep, applied to --cut at the end
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      command.output = kPictureUsage;
      command.exitStatus = 0;
      return command;
    }
    if (argument == "--version") {
      command.output = kPictureVersionLine;
      command.exitStatus = 0;
      return command;
    }
    if (argument == "--dry-run") {
      command.options.dryRun = true;
      continue;
    }
    if (argument == "--no-wait") {
      command.options.noWait = true;
      continue;
    }
    if (argument == "--legend") {
      command.options.legend = true;
      continue;
    }
    if (argument == "--scale-bar") {
      command.options.scaleBar = true;
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      std::string_view name = argument;
      std::string value;
      const std::size_t equals = argument.find('=');
      if (equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = std::string(argument.substr(equals + 1));
      }
      if (!takesValue(name)) {
        return fail("Error: Unknown option \"" + std::string(argument) +
                    "\"; layrender-picture --help lists the options.");
      }
      if (equals == std::string_view::npos) {
        if (i + 1 >= argc) return fail("Error: " + std::string(name) + " needs a value.");
        value = argv[++i];
      }
      std::string error;
      if (!apply(command.options, name, value, error, keep)) return fail(error);
      continue;
    }
    paths.emplace_back(argument);
  }
  if (paths.size() != 2) {
    return fail(
        "Error: Give the layout and the picture: layrender-picture IN.gds OUT.png "
        "[options] (--help lists them).");
  }
  if (command.options.processPath && command.options.pdk) {
    return fail("Error: Give --process or --pdk, not both.");
  }
  if (!keep.empty() && !command.options.cut) return fail("Error: --keep goes with --cut.");
  if (command.options.cut) {
    if (command.options.window) return fail("Error: Give --window or --cut, not both.");
    command.options.cut->keepAbove = keep == "above";
  }
  if (auto refusal = outputKindRefusal(paths[1], command.options.turntable > 0)) {
    return fail(*refusal);
  }
  const PictureOptions& o = command.options;
  if (!o.farm) {
    const char* farmOnly = o.bands > 0            ? "--bands"
                           : o.hosts              ? "--hosts"
                           : !o.slurmArgs.empty() ? "--slurm-args"
                           : o.noWait             ? "--no-wait"
                           : o.farmDir            ? "--farm-dir"
                                                  : nullptr;
    if (farmOnly) return fail("Error: " + std::string(farmOnly) + " goes with --farm.");
  } else {
    if (o.dryRun)
      return fail("Error: Give --dry-run or --farm, not both (--farm script renders nothing).");
    if (o.hosts && *o.farm != FarmEngine::Parallel) {
      return fail("Error: --hosts goes with --farm parallel.");
    }
    if ((!o.slurmArgs.empty() || o.noWait) && *o.farm != FarmEngine::Slurm) {
      return fail(std::string("Error: ") + (o.noWait ? "--no-wait" : "--slurm-args") +
                  " goes with --farm slurm.");
    }
    if (const OutputKind* kind = outputKindOf(paths[1]);
        kind && !kind->turntableOnly && std::string_view(kind->extension) != ".png") {
      return fail("Error: --farm renders pictures with POV-Ray: give a .png.");
    }
    if (o.bands > 0 && o.turntable > 0) {
      return fail("Error: A turntable is farmed out by frame; --bands goes with a still.");
    }
  }
  command.options.inputPath = paths[0];
  command.options.outputPath = paths[1];
  return command;
}
