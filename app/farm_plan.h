// A farm's work: a still cut into row bands, or a turntable into frames, and the job folder's
// description of it that the assembling step reads back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FarmEngine { Parallel, Slurm, Script };

// POV-Ray renders and anti-aliases in blocks of this many rows: bands that start on a block
// give together exactly the pixels of the whole picture.
constexpr int kRenderBlock = 32;

// One POV-Ray run of the farm: a band of rows or one frame.
struct FarmUnit {
  int number = 0;      // from 1
  std::string output;  // POV-Ray's +O, in the job folder
  std::string file;    // the picture it writes there (a frame's name carries its number)
  std::string first;   // the range POV-Ray renders: "+SR1" or "+SF3"
  std::string last;    // "+ER64" or "+EF3"
  int firstRow = 0;    // a band's rows, from 1; 0 for a frame
  int lastRow = 0;
};

// What the job folder's description ("farm.txt") holds.
struct FarmJob {
  bool frames = false;  // a turntable's frames; else the bands of one still
  int width = 0;
  int height = 0;
  std::vector<FarmUnit> units;
  std::vector<std::string> pictures;  // where the assembled pictures go: one per frame, or one
};

// `bands` bands of a still `height` rows high, each starting on a render block, their counts
// of blocks differing by one at most; fewer when the picture has fewer blocks.
std::vector<FarmUnit> bandUnits(int height, int bands);

// One unit per frame of a turntable of `frames`.
std::vector<FarmUnit> frameUnits(int frames);

// What a unit is called in messages: "band 3 (rows 65 to 96)" or "frame 3".
std::string unitName(const FarmUnit& unit);

// The description's text, and the job read back from one (none, with `error` set, when it is
// not one).
std::string jobDescription(const FarmJob& job);
std::optional<FarmJob> readJobDescription(std::string_view text, std::string& error);

// The units' table ("units.tsv"): number, POV-Ray's +O, the file, the range; one line each.
std::string unitTable(const FarmJob& job);

// `text` as one word for the POSIX shell: in single quotes unless it is plain.
std::string shellQuoted(const std::string& text);

// A farm's hosts file (GNU parallel's sshlogin file: "4/host1", "user@host2", ":" for this
// machine; # starts a comment): the units each host runs at once, 1 where it gives no number.
// None, with `error` set, when it names no host.
std::optional<std::vector<int>> hostSlots(std::string_view text, std::string& error);
