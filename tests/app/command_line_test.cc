// Tests of the command line: argument count, switches, values and the usage text.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/captured_console.h"

namespace {

// Runs the command line parser on argument lists and compares the status, the parsed fields and
// the captured text. An empty status means that the program goes on, 0 that it ends after help or
// version, and 1 that the arguments were refused. parse() supplies the program name and collects
// the results, while usage() gives the text that error cases must end with. Only the first test
// pins the wording of that text; the others compare against whatever printUsage() prints.
struct Parsed {
  std::optional<int> status;
  CommandLine commandLine;
  std::string out;
  std::string err;
};

Parsed parse(std::vector<const char*> args) {
  // The parser gets a full argv, so argc is one more than the length of the list written in a
  // test.
  args.insert(args.begin(), "layrender");
  CapturedConsole console;
  Parsed parsed;
  parsed.status =
      parseCommandLine(static_cast<int>(args.size()), args.data(), console, parsed.commandLine);
  parsed.out = console.out();
  parsed.err = console.err();
  return parsed;
}

std::string usage() {
  CapturedConsole console;
  printUsage(console);
  return console.out();
}

}  // namespace

TEST(CommandLineTest, UsageTextHasTheFixedLinesInOrder) {
  const std::string text = usage();
  // rfind() with position 0 can match only at the start, which makes this a "starts with" check.
  EXPECT_EQ(text.rfind("layrender  version 0.7.2\n", 0), 0u);
  const std::string fixed =
      "\nlayrender is a program for converting a GDS2 file to a POV-Ray scene file.\n\n"
      "Usage: layrender input.gds output.pov [-b] [-c config.txt] [-p process.txt] [-t topcell] "
      "[-v]\n\n"
      "Options\n -b\t\tOutput bounding box instead of layout to allow easier and\n\t\tquicker "
      "placing of the camera\n -c\t\tSpecify config file\n -p\t\tSpecify process file\n "
      "-t\t\tSpecify top cell name\n -v\t\tVerbose output\n\n";
  EXPECT_NE(text.find(fixed), std::string::npos);
  // Banner line, two free lines, the empty line; one free line after the options.
  const std::size_t fixedAt = text.find(fixed);
  // The fixed text begins with its own '\n', which is the empty line, so only the banner and the
  // two free lines are counted here.
  EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(fixedAt), '\n'), 3);
  const std::string tail = text.substr(fixedAt + fixed.size());
  // Together with the next check this allows one line after the options: a single '\n', and it is
  // the last character.
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 1);
  EXPECT_EQ(tail.back(), '\n');
}

TEST(CommandLineTest, ErrorsPrintTheirLineAndUsageOnStandardOutput) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* errorLine;  // nullptr: usage only
  };
  // Up to eight arguments may follow the paths, or nine when -m is among them: nine times -v fails
  // here, while eight times -v with -m passes in the next test. A switch in last place lacks its
  // value and gets its own message; an unknown one gets the usage text alone. Since a value is
  // examined as a switch too, "-t -x" fails on its "-x".
  const std::vector<Case> cases = {
      {"no arguments", {}, "Error: Invalid number of arguments.\n\n"},
      {"input only", {"in.gds"}, "Error: Invalid number of arguments.\n\n"},
      {"ten after the paths",
       {"a", "b", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-m"},
       "Error: Invalid number of arguments.\n\n"},
      {"nine after the paths without -m",
       {"a", "b", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-v"},
       "Error: Invalid number of arguments.\n\n"},
      {"-c last", {"a", "b", "-c"}, "Error: -c switch given but no config file specified.\n\n"},
      {"-p last", {"a", "b", "-p"}, "Error: -p switch given but no process file specified.\n\n"},
      {"-t last", {"a", "b", "-t"}, "Error: -t switch given but no top cell specified.\n\n"},
      {"-cfile last counts as -c",
       {"a", "b", "-cfile"},
       "Error: -c switch given but no config file specified.\n\n"},
      {"unknown switch", {"a", "b", "-x"}, nullptr},
      {"lone minus", {"a", "b", "-"}, nullptr},
      {"value of -t taken as a switch", {"a", "b", "-t", "-x"}, nullptr},
      {"--help with other arguments", {"a", "b", "--help"}, nullptr},
      {"-m after an unknown switch", {"a", "b", "-x", "-m"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = parse(c.args);
    // The status is dereferenced below, which is undefined for an empty optional, so the test has
    // to end here if there is none.
    ASSERT_TRUE(parsed.status.has_value());
    EXPECT_EQ(*parsed.status, 1);
    // Building a std::string from a null pointer is undefined, hence the empty string for cases
    // that expect the usage text alone.
    EXPECT_EQ(parsed.out, std::string(c.errorLine ? c.errorLine : "") + usage());
    EXPECT_EQ(parsed.err, "");
  }
}

TEST(CommandLineTest, AcceptedCommandLines) {
  {
    // Bounding box mode comes from "-bx", since two characters decide a switch; the leading "-b"
    // is used up as the input path, and "extra", which has no minus, is passed over.
    Parsed p = parse({"-b", "out.pov", "extra", "-v", "-bx"});
    EXPECT_FALSE(p.status.has_value());
    EXPECT_EQ(p.commandLine.inputPath, "-b");  // a first argument is always a path
    EXPECT_EQ(p.commandLine.outputPath, "out.pov");
    EXPECT_TRUE(p.commandLine.verbose);
    EXPECT_TRUE(p.commandLine.boundingBoxMode);
    EXPECT_EQ(p.out, "");
  }
  {
    Parsed p = parse({"a", "b", "-c", "-v"});  // the value is examined as a switch too
    EXPECT_FALSE(p.status.has_value());
    EXPECT_EQ(p.commandLine.configPath, "-v");
    EXPECT_TRUE(p.commandLine.verbose);
  }
  {
    // Eight arguments after the paths, the most that pass without -m. "-cfg" counts as -c, and of
    // two -p switches the later one stays.
    Parsed p = parse({"a", "b", "-cfg", "my.cfg", "-p", "one", "-p", "two", "-t", "top"});
    EXPECT_FALSE(p.status.has_value());
    EXPECT_EQ(p.commandLine.configPath, "my.cfg");
    EXPECT_EQ(p.commandLine.processPath, "two");
    EXPECT_EQ(p.commandLine.topCellName, "top");
    EXPECT_FALSE(p.commandLine.verbose);
  }
  {
    Parsed p = parse({"a", "b", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-v", "-m"});  // nine
    EXPECT_FALSE(p.status.has_value());
    EXPECT_TRUE(p.commandLine.mergedGeometry);
  }
  {
    // -m is matched over two characters like the others, takes no value, and is off unless
    // given; a value that reads as -m sets it too.
    EXPECT_FALSE(parse({"a", "b", "-b"}).commandLine.mergedGeometry);
    Parsed p = parse({"a", "b", "-mesh", "-t", "top"});
    EXPECT_FALSE(p.status.has_value());
    EXPECT_TRUE(p.commandLine.mergedGeometry);
    EXPECT_EQ(p.commandLine.topCellName, "top");
    EXPECT_TRUE(parse({"a", "b", "-t", "-m"}).commandLine.mergedGeometry);
    EXPECT_EQ(parse({"a", "b", "-m"}).out, "");
  }
}

TEST(CommandLineTest, HelpAndVersionAlone) {
  // The usage text, then the line of -m in the form of the option lines.
  const std::string helpText =
      usage() +
      " -m\t\tShare each structure's shapes as one merged mesh: whole chips, exact grid\n";
  Parsed help = parse({"--help"});
  // An empty optional does not equal 0, so this also fails if the parser would let the program go
  // on.
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, helpText);
  EXPECT_EQ(parse({"-h"}).out, helpText);
  Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "layrender  version 0.7.2\n");
}
