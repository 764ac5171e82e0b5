// The command line of layrender-picture: its options, their checks and its help text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/farm_plan.h"
#include "model/box.h"
#include "scene/picture_view.h"

enum class LabelChoice { Auto, On, Off };
enum class Quality { Draft, Good, Best };

// A cross-section: the layout cut by the line x = at (or y = at), in micrometres, and the side
// of it that is kept.
struct Cut {
  bool alongX = true;  // the line x = at; else y = at
  double at = 0;
  bool keepAbove = false;  // the side of greater coordinates; else the lesser
};

struct PictureOptions {
  std::string inputPath;
  std::string outputPath;
  std::optional<std::string> top;
  std::optional<std::string> processPath;
  std::optional<std::string> pdk;  // one of kShippedPdks
  ViewKind view = ViewKind::Iso;
  std::optional<Box<double>> window;  // cut to this rectangle, in micrometres
  std::optional<Cut> cut;
  double zoom = 1;
  std::optional<double> azimuth;
  std::optional<double> elevation;
  int width = 1920;
  int height = 1080;
  Quality quality = Quality::Good;
  unsigned threads = 0;          // 0: every processor the process may run on
  std::optional<double> zscale;  // none: true heights, or a cut's stretch
  LabelChoice labels = LabelChoice::Auto;
  std::vector<std::string> hide;
  std::vector<std::string> only;
  std::optional<std::string> background;  // a POV-Ray colour
  int turntable = 0;
  bool legend = false;               // the drawn layers' colours and names, over the picture
  bool scaleBar = false;             // a bar of a round length, over the picture
  std::optional<std::string> title;  // "auto": the top structure's name and the PDK
  std::optional<std::string> keepScene;
  bool dryRun = false;
  std::optional<FarmEngine> farm;      // render on a farm
  int bands = 0;                       // a still's bands on the farm; 0: one per worker
  std::optional<std::string> hosts;    // GNU parallel's sshlogin file
  std::vector<std::string> slurmArgs;  // sbatch's options, split into words
  bool noWait = false;                 // Slurm: return once submitted
  std::optional<std::string> farmDir;  // the folder the farm's jobs share
};

extern const char* const kPictureVersionLine;
extern const char* const kPictureUsage;

// What the command line asks for: the options, or the exit status when it asks for no
// picture (0 after --help or --version, 1 after an error, whose message is in `error`).
struct PictureCommand {
  PictureOptions options;
  std::optional<int> exitStatus;
  std::string output;  // the help or version text
  std::string error;   // one line, without its line end
};

PictureCommand parsePictureCommandLine(int argc, const char* const* argv);

// A colour as POV-Ray takes it ("rgb <r,g,b>") from a name, "#rrggbb" or "r,g,b" (0 to 1);
// none when the text is none of these.
std::optional<std::string> povrayColour(const std::string& text);
