// Tests of layrender-picture's command line: every option's value, and each error's line.
#include "app/picture_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Runs argument lists through parsePictureCommandLine by way of one helper, which puts the
// program's name in front as argv[0], and compares the PictureCommand that comes back. An accepted
// command line leaves exitStatus empty and has its values in options. A refused one has exitStatus
// 1 and its message in error, while help ends with status 0 and its text in output. Error messages
// are compared whole, so a change of wording in the parser has to be made here as well.
PictureCommand parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "layrender-picture");
  // The array holds exactly as many pointers as the count says, with no null pointer after the
  // last as main's argv has, so the parser must go by the count alone.
  return parsePictureCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

TEST(PictureCommandLineTest, TheDefaultsAndEveryOption) {
  const PictureCommand plain = parse({"in.gds", "out.png"});
  ASSERT_FALSE(plain.exitStatus.has_value()) << plain.error;
  EXPECT_EQ(plain.options.inputPath, "in.gds");
  EXPECT_EQ(plain.options.outputPath, "out.png");
  EXPECT_EQ(plain.options.width, 1920);
  EXPECT_EQ(plain.options.height, 1080);
  EXPECT_EQ(plain.options.view, ViewKind::Iso);
  EXPECT_EQ(plain.options.labels, LabelChoice::Auto);
  EXPECT_EQ(plain.options.quality, Quality::Good);
  // The extension is matched without regard to case.
  EXPECT_FALSE(parse({"in.gds", "Out.PNG"}).exitStatus.has_value());

  // Values are given both as "--pdk=sky130" and as "--top spm", and the two paths stand apart
  // among the options. The first argument that is neither an option nor an option's value is the
  // layout, the second the picture.
  const PictureCommand all =
      parse({"--top",     "spm",         "in.gds",      "--pdk=sky130", "--view",
             "top",       "--window",    "30,40,10,5",  "--zoom",       "2.5",
             "--azimuth", "-30",         "--elevation", "60",           "--size",
             "300x100",   "--quality",   "draft",       "--threads",    "3",
             "--zscale",  "8",           "--labels",    "off",          "--hide",
             "met1,met2", "--hide=li1",  "--only",      "met3",         "--background",
             "#ff8000",   "--turntable", "12",          "--keep-scene", "s.pov",
             "--dry-run", "out.png"});
  ASSERT_FALSE(all.exitStatus.has_value()) << all.error;
  const PictureOptions& o = all.options;
  EXPECT_EQ(o.top, "spm");
  EXPECT_EQ(o.pdk, "sky130");
  EXPECT_EQ(o.view, ViewKind::Top);
  // An assertion rather than an expectation: the lines below dereference the window, which is
  // undefined for an empty optional.
  ASSERT_TRUE(o.window.has_value());
  EXPECT_EQ(o.window->xmin, 10);  // the corners in either order
  EXPECT_EQ(o.window->ymin, 5);
  EXPECT_EQ(o.window->xmax, 30);
  EXPECT_EQ(o.window->ymax, 40);
  EXPECT_EQ(o.zoom, 2.5);
  // The value "-30" starts with a dash and is still taken as the number, not as an option.
  EXPECT_EQ(o.azimuth, -30);
  EXPECT_EQ(o.elevation, 60);
  EXPECT_EQ(o.width, 300);
  EXPECT_EQ(o.height, 100);
  EXPECT_EQ(o.quality, Quality::Draft);
  EXPECT_EQ(o.threads, 3u);
  EXPECT_EQ(o.zscale, 8);
  EXPECT_EQ(o.labels, LabelChoice::Off);
  // A second --hide adds to the list of the first instead of replacing it, and the order given is
  // kept.
  EXPECT_EQ(o.hide, (std::vector<std::string>{"met1", "met2", "li1"}));
  EXPECT_EQ(o.only, (std::vector<std::string>{"met3"}));
  // Each pair of hex digits is divided by 255 and rounded to three decimals: ff is 255/255 = 1, 80
  // is 128/255 = 0.50196, written 0.502, and 00 is 0.
  EXPECT_EQ(o.background, "rgb <1,0.502,0>");
  EXPECT_EQ(o.turntable, 12);
  EXPECT_EQ(o.keepScene, "s.pov");
  EXPECT_TRUE(o.dryRun);
  EXPECT_FALSE(o.cut.has_value());

  // A cut, its side given before or after it, or by default the lesser side.
  for (const auto& [arguments, alongX, at, above] :
       {std::tuple{
            std::vector<const char*>{"in.gds", "out.png", "--cut", "y=2.5", "--keep", "above"},
            false, 2.5, true},
        std::tuple{std::vector<const char*>{"in.gds", "out.png", "--keep=above", "--cut=x=-4"},
                   true, -4.0, true},
        std::tuple{std::vector<const char*>{"in.gds", "out.png", "--cut", "x=7"}, true, 7.0,
                   false}}) {
    // In "--cut=x=-4" only the first equals sign parts the option from its value, which leaves
    // "x=-4" to be read as axis and place. That case also gives --keep before --cut, so a side
    // without a cut can be judged only once the whole line is read.
    const PictureCommand cut = parse(arguments);
    ASSERT_FALSE(cut.exitStatus.has_value()) << cut.error;
    ASSERT_TRUE(cut.options.cut.has_value());
    EXPECT_EQ(cut.options.cut->alongX, alongX);
    // Exact comparison holds because 2.5, -4 and 7 have exact binary values; a case such as 0.1
    // would rest on both sides rounding alike.
    EXPECT_EQ(cut.options.cut->at, at);
    EXPECT_EQ(cut.options.cut->keepAbove, above);
  }
}

TEST(PictureCommandLineTest, HelpVersionAndErrors) {
  const PictureCommand help = parse({"in.gds", "--help"});
  // An empty optional is unequal to 0, so this also shows that help ends the run. It does so
  // although the picture's path is not given.
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.output, kPictureUsage);
  // The version is spelled out here and must be changed together with the program's.
  EXPECT_EQ(parse({"--version"}).output, "layrender-picture  version 0.7.2\n");

  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  // Each case breaks one rule, so that only one message can be right. Some values look nearly
  // valid: "0x10" is no hex number but a width of 0, below the least of 1; the window "1,2,1,5"
  // runs from x = 1 to x = 1 and has no width; "#12345" is one digit short. "nan" needs a check
  // that fails for it, since every ordering comparison with NaN is false and a test for "too small
  // or too large" would let it pass.
  const Case cases[] = {
      {{"in.gds"},
       "Error: Give the layout and the picture: layrender-picture IN.gds OUT.png [options] "
       "(--help lists them)."},
      {{"a.gds", "b.png", "c.png"},
       "Error: Give the layout and the picture: layrender-picture IN.gds OUT.png [options] "
       "(--help lists them)."},
      {{"in.gds", "out.png", "--frobnicate"},
       "Error: Unknown option \"--frobnicate\"; layrender-picture --help lists the options."},
      {{"in.gds", "out.png", "--size"}, "Error: --size needs a value."},
      {{"in.gds", "out.png", "--size", "1920"},
       "Error: --size takes WIDTHxHEIGHT in pixels, each from 1 to 32768, not \"1920\"."},
      {{"in.gds", "out.png", "--size", "0x10"},
       "Error: --size takes WIDTHxHEIGHT in pixels, each from 1 to 32768, not \"0x10\"."},
      {{"in.gds", "out.png", "--view", "under"},
       "Error: --view takes iso, top, front or side, not \"under\"."},
      {{"in.gds", "out.png", "--pdk", "tsmc"},
       "Error: --pdk takes sky130, gf180mcu or ihp-sg13g2, not \"tsmc\"."},
      {{"in.gds", "out.png", "--window", "1,2,3"},
       "Error: --window takes X0,Y0,X1,Y1 in micrometres, a rectangle of some size, not "
       "\"1,2,3\"."},
      {{"in.gds", "out.png", "--window", "1,2,1,5"},
       "Error: --window takes X0,Y0,X1,Y1 in micrometres, a rectangle of some size, not "
       "\"1,2,1,5\"."},
      {{"in.gds", "out.png", "--zoom", "0"}, "Error: --zoom takes a number above 0, not \"0\"."},
      {{"in.gds", "out.png", "--zscale", "nan"},
       "Error: --zscale takes a number above 0, at most 1000, not \"nan\"."},
      {{"in.gds", "out.png", "--elevation", "95"},
       "Error: --elevation takes degrees from -90 to 90, not \"95\"."},
      {{"in.gds", "out.png", "--labels", "maybe"},
       "Error: --labels takes auto, on or off, not \"maybe\"."},
      {{"in.gds", "out.png", "--quality", "superb"},
       "Error: --quality takes draft, good or best, not \"superb\"."},
      {{"in.gds", "out.png", "--threads", "0"},
       "Error: --threads takes a count from 1 to 512, not \"0\"."},
      {{"in.gds", "out.png", "--turntable", "-2"},
       "Error: --turntable takes a count of frames from 1 to 3600, not \"-2\"."},
      {{"in.gds", "out.png", "--hide", "met1,,met2"},
       "Error: --hide takes layer names separated by commas, not \"met1,,met2\"."},
      {{"in.gds", "out.png", "--background", "#12345"},
       "Error: --background takes a colour: white, black, grey, #rrggbb or r,g,b from 0 to 1, "
       "not \"#12345\"."},
      {{"in.gds", "out.png", "--process", "p.txt", "--pdk", "sky130"},
       "Error: Give --process or --pdk, not both."},
      {{"in.gds", "out.png", "--cut", "z=3"},
       "Error: --cut takes x=X or y=Y in micrometres, not \"z=3\"."},
      {{"in.gds", "out.png", "--cut", "x="},
       "Error: --cut takes x=X or y=Y in micrometres, not \"x=\"."},
      {{"in.gds", "out.png", "--cut", "y=2", "--keep", "left"},
       "Error: --keep takes below or above, not \"left\"."},
      {{"in.gds", "out.png", "--keep", "above"}, "Error: --keep goes with --cut."},
      {{"in.gds", "out.png", "--cut", "x=1", "--window", "0,0,2,2"},
       "Error: Give --window or --cut, not both."},
      // A turntable's video without a turntable.
      {{"in.gds", "spin.mp4"},
       "Error: \"spin.mp4\" is a turntable's video: give --turntable N, or a .png."},
  };
  for (const Case& c : cases) {
    const PictureCommand command = parse(c.arguments);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(command.exitStatus, 1);
    // The message is held without a newline at its end, unlike the version's output above.
    EXPECT_EQ(command.error, c.error);
  }
}

TEST(PictureCommandLineTest, FarmOptions) {
  const PictureCommand farm =
      parse({"in.gds", "out.png", "--farm", "slurm", "--bands=12", "--slurm-args",
             "  --partition=render\t--time=60  --mem=8G ", "--no-wait", "--farm-dir", "/shared"});
  ASSERT_FALSE(farm.exitStatus.has_value()) << farm.error;
  EXPECT_EQ(farm.options.farm, FarmEngine::Slurm);
  EXPECT_EQ(farm.options.bands, 12);
  // The one argument is split at blanks and tabs, and the leading, doubled and trailing ones yield
  // no empty entries.
  EXPECT_EQ(farm.options.slurmArgs,
            (std::vector<std::string>{"--partition=render", "--time=60", "--mem=8G"}));
  EXPECT_TRUE(farm.options.noWait);
  EXPECT_EQ(farm.options.farmDir, "/shared");
  // A command line of its own, since --hosts is refused with the slurm engine used above.
  EXPECT_EQ(parse({"in.gds", "out.png", "--farm", "parallel", "--hosts", "h.txt"}).options.hosts,
            "h.txt");
  // These are rules between options, each of which would be accepted in other company: --bands and
  // --no-wait need --farm, --hosts needs the parallel engine and --slurm-args the slurm one. A
  // turntable is already shared out by frame, so bands are refused there. The value "-p x" starts
  // with a dash, yet the complaint is about the engine, not about an unknown option.
  const std::pair<std::vector<const char*>, const char*> errors[] = {
      {{"in.gds", "out.png", "--farm", "condor"},
       "Error: --farm takes parallel, slurm or script, not \"condor\"."},
      {{"in.gds", "out.png", "--farm", "parallel", "--bands", "0"},
       "Error: --bands takes a count of bands from 1 to 1000, not \"0\"."},
      {{"in.gds", "out.png", "--bands", "4"}, "Error: --bands goes with --farm."},
      {{"in.gds", "out.png", "--no-wait"}, "Error: --no-wait goes with --farm."},
      {{"in.gds", "out.png", "--farm", "slurm", "--hosts", "h.txt"},
       "Error: --hosts goes with --farm parallel."},
      {{"in.gds", "out.png", "--farm", "parallel", "--slurm-args", "-p x"},
       "Error: --slurm-args goes with --farm slurm."},
      {{"in.gds", "out.png", "--farm", "script", "--dry-run"},
       "Error: Give --dry-run or --farm, not both (--farm script renders nothing)."},
      {{"in.gds", "spin.png", "--farm", "parallel", "--turntable", "4", "--bands", "2"},
       "Error: A turntable is farmed out by frame; --bands goes with a still."},
      {{"in.gds", "out.glb", "--farm", "parallel"},
       "Error: --farm renders pictures with POV-Ray: give a .png."},
  };
  for (const auto& [arguments, error] : errors) {
    SCOPED_TRACE(error);
    const PictureCommand command = parse(arguments);
    EXPECT_EQ(command.exitStatus, 1);
    EXPECT_EQ(command.error, error);
  }
}

// A file of a kind it does not write, a layout given as the picture, no extension: the error
// lists every kind it writes.
TEST(PictureCommandLineTest, AnOutputOfAnotherKindListsTheKindsWritten) {
  const std::string kinds =
      " is no kind of file layrender-picture writes: give .png (a PNG picture; of a turntable, "
      "numbered PNG frames), .glb (the layout as binary glTF 2.0), .gltf (glTF 2.0, its buffer "
      "in a .bin beside it), .html (a page that turns the layout in a browser), .mp4 (of a "
      "turntable, an H.264 video), .webm (of a turntable, a VP9 video) or .gif (of a turntable, "
      "an animated picture).";
  // The turntable is given so that the refusal can come only from the output's name. "in.gds" is
  // both layout and picture here, and is refused for its extension.
  for (const char* output : {"out.jpg", "in.gds", "out"}) {
    const PictureCommand command = parse({"in.gds", output, "--turntable", "3"});
    EXPECT_EQ(command.exitStatus, 1);
    EXPECT_EQ(command.error, "Error: \"" + std::string(output) + "\"" + kinds);
  }
  // With a turntable the video kinds pass, in capitals too, and .png stands for numbered frames.
  for (const char* output : {"spin.mp4", "spin.WEBM", "spin.gif", "spin.png"}) {
    EXPECT_FALSE(parse({"in.gds", output, "--turntable", "3"}).exitStatus.has_value()) << output;
  }
}

// povrayColour gives the colour in the scene language's own notation, or nullopt when the text as
// a whole is no colour; it never returns part of one.
TEST(PictureCommandLineTest, Colours) {
  EXPECT_EQ(povrayColour("white"), "rgb <1,1,1>");
  // This spelling is accepted although the option's error message names only "grey".
  EXPECT_EQ(povrayColour("gray"), "rgb <0.5,0.5,0.5>");
  // 80 in hex is 128, and 128/255 = 0.50196 is written 0.502.
  EXPECT_EQ(povrayColour("#000080"), "rgb <0,0,0.502>");
  EXPECT_EQ(povrayColour("0.1,0.2,1"), "rgb <0.1,0.2,1>");
  // A component above 1 is refused, not cut down to 1.
  EXPECT_EQ(povrayColour("1.5,0,0"), std::nullopt);
  EXPECT_EQ(povrayColour("#gg0000"), std::nullopt);
  EXPECT_EQ(povrayColour("red; sphere{0,1}"), std::nullopt);  // nothing reaches the scene raw
}

// Every option the help text names is one the command line knows; an option without a value
// refuses one; --help ends the reading where it stands; a value may look like an option.
TEST(PictureCommandLineTest, TheHelpTextsOptionsAndOptionsWithoutAValue) {
  // Matches a line indented by exactly two spaces before the option, so text indented further is
  // passed over. For "  -h, --help" the first group holds "-h" and the third "--help"; the second
  // holds the comma as well and is not used.
  const std::regex optionLine("^  (-[-a-z]+)(, (--[a-z-]+))?");
  std::istringstream usage(kPictureUsage);
  std::vector<std::string> named;
  std::smatch option;
  for (std::string line; std::getline(usage, line);) {
    if (!std::regex_search(line, option, optionLine)) continue;
    named.push_back(option[1]);
    if (option[3].matched) named.push_back(option[3]);
  }
  // Guards the loop below: if the layout of the help text changed and the pattern matched nothing,
  // that loop would run over an empty list and pass without testing an option.
  for (const char* name : {"--top", "--zscale", "-h", "--help", "--version", "--farm-dir"}) {
    EXPECT_NE(std::find(named.begin(), named.end(), name), named.end()) << name;
  }
  for (const std::string& name : named) {
    SCOPED_TRACE(name);
    // The "x" is the value of an option that takes one and a surplus path after one that does not.
    // Many of these commands therefore fail, and only the kind of error matters.
    const PictureCommand command = parse({"in.gds", "out.png", name.c_str(), "x"});
    EXPECT_EQ(command.error.find("Unknown option"), std::string::npos) << command.error;
  }

  // The message quotes the argument with its "=value" part. "--Top=x" shows that option names,
  // unlike extensions, are matched by case, and "--" is not taken as an end of the options.
  for (const char* argument : {"--dry-run=1", "--legend=yes", "--scale-bar=", "--no-wait=1",
                               "--help=1", "-h=", "--version=2", "--Top=x", "--", "-x"}) {
    const PictureCommand command = parse({"in.gds", "out.png", argument});
    EXPECT_EQ(command.exitStatus, 1);
    EXPECT_EQ(command.error, "Error: Unknown option \"" + std::string(argument) +
                                 "\"; layrender-picture --help lists the options.");
  }

  const PictureCommand help = parse({"--help", "--zoom", "0"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.output, kPictureUsage);
  // Arguments are judged from left to right, so the bad zoom is reported before --help is reached.
  EXPECT_EQ(parse({"--zoom", "0", "--help"}).error,
            "Error: --zoom takes a number above 0, not \"0\".");
  const PictureCommand top = parse({"in.gds", "--top", "--dry-run", "out.png"});
  ASSERT_FALSE(top.exitStatus.has_value()) << top.error;
  EXPECT_EQ(top.options.top, "--dry-run");
  // --top has used up the argument, so it does not count a second time as the switch, and
  // "out.png" is still the second path.
  EXPECT_FALSE(top.options.dryRun);
  EXPECT_EQ(top.options.outputPath, "out.png");
}
