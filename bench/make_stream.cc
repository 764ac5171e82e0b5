// Writes large, deterministic GDS2 streams and their process file, for the benchmarks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/stream_writer.h"

namespace {

// Coordinates of the mixed stream's leaves lie within this square (database units, 1 nm).
constexpr std::int32_t kLeafRange = 100000;
// The flat and the paths stream spread over a chip of 10 mm by 10 mm.
constexpr std::int32_t kChipRange = 10000000;

// Pads the number to three digits, so 7 gives cell_007. Structures and the references to them both
// take their names from here, which keeps the two spellings equal.
std::string structureName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "cell_%03d", i);
  return name;
}

void layerRecords(StreamWriter& out, const BenchLayer& layer) {
  out.int16s(RecordType::Layer, {layer.layer});
  out.int16s(RecordType::Datatype, {layer.datatype});
}

// Picks among the first kDrawnBenchLayers entries of the table only; the entry right after them is
// the one label() uses.
const BenchLayer& drawnLayer(Random& random) {
  return kBenchLayers[static_cast<std::size_t>(
      random.below(static_cast<std::int32_t>(kDrawnBenchLayers)))];
}

void rectangle(StreamWriter& out, Random& random, const BenchLayer& layer,
               std::int32_t range = kLeafRange) {
  // Each declarator is evaluated in full before the next, so x is drawn before y. The order of the
  // draws decides the output and must stay fixed for streams to be repeatable.
  const std::int32_t x = random.below(range), y = random.below(range);
  const std::int32_t w = 100 + random.below(5000), h = 100 + random.below(5000);
  out.empty(RecordType::Boundary);
  layerRecords(out, layer);
  // Five points for four corners, since a GDS2 boundary repeats its first point at the end. The
  // range binds only the corner x, y; the sides, 100 to 5099 long, may reach past it.
  out.xy({x, y, x + w, y, x + w, y + h, x, y + h, x, y});
  out.empty(RecordType::EndEl);
}

void polygon(StreamWriter& out, Random& random, const BenchLayer& layer,
             std::int32_t range = kLeafRange) {
  const std::int32_t x = random.below(range), y = random.below(range);
  std::vector<std::int32_t> xy;
  // A staircase outline of 19 corners, closed by a repeat of the first.
  std::int32_t cx = x, cy = y;
  // Each turn adds a step's two ends and then climbs, by 200 to 599 each way. As x and y only
  // grow, the outline cannot cross itself.
  for (int i = 0; i < 9; ++i) {
    xy.insert(xy.end(), {cx, cy});
    cx += 200 + random.below(400);
    xy.insert(xy.end(), {cx, cy});
    cy += 200 + random.below(400);
  }
  // Nine turns gave 18 points; these three are the upper right corner, the upper left corner and
  // the closing repeat, 21 points in all.
  xy.insert(xy.end(), {cx, cy, x, cy, x, y});
  out.empty(RecordType::Boundary);
  layerRecords(out, layer);
  out.xy(xy);
  out.empty(RecordType::EndEl);
}

// A path of 2 to 1 + `maxPoints` vertices; with `diagonals` one segment in eight runs at 45
// degrees, the others are horizontal or vertical.
void path(StreamWriter& out, Random& random, const BenchLayer& layer, int pathType,
          std::int32_t range = kLeafRange, std::int32_t maxPoints = 6, bool diagonals = false) {
  std::vector<std::int32_t> xy;
  std::int32_t x = random.below(range), y = random.below(range);
  const int points = 2 + random.below(maxPoints);
  // The vertex is stored before the step is taken, so the step drawn in the last turn moves
  // nothing but still uses up random numbers.
  for (int i = 0; i < points; ++i) {
    xy.insert(xy.end(), {x, y});
    const std::int32_t step = 500 + random.below(3000);
    // Without diagonals the short circuit makes no draw at all, so the flag also changes each
    // value drawn afterwards.
    if (diagonals && random.below(8) == 0) {
      x += step;
      y += step;
    } else if (i % 2 == 0) {
      x += step;
    } else {
      y += step;
    }
  }
  out.empty(RecordType::Path);
  layerRecords(out, layer);
  out.int16s(RecordType::PathType, {pathType});
  // Widths are even, from 140 to 538, so that half a width is a whole database unit.
  out.int32(RecordType::Width, 140 + 2 * random.below(200));
  // Only path type 4 carries its own end extensions. They differ, 70 and 35, so a reader that
  // swaps the two ends gives a visibly different shape. GDS2 wants them after WIDTH and before XY.
  if (pathType == 4) {
    out.int32(RecordType::BgnExtn, 70);
    out.int32(RecordType::EndExtn, 35);
  }
  out.xy(xy);
  out.empty(RecordType::EndEl);
}

void sref(StreamWriter& out, Random& random, const std::string& target,
          std::int32_t range = kLeafRange) {
  out.empty(RecordType::Sref);
  out.text(RecordType::Sname, target);
  const bool mirrored = random.below(2) == 0;
  const int angle = random.below(4);
  // ANGLE may only follow a STRANS record, so a turned but unmirrored reference still writes one,
  // with no bits set. With neither mirror nor turn both records are left out.
  if (mirrored || angle != 0) out.bits(RecordType::Strans, mirrored ? 0x8000 : 0);
  if (angle != 0) out.reals(RecordType::Angle, {kAngles[angle]});
  out.xy({random.below(range), random.below(range)});
  out.empty(RecordType::EndEl);
}

void aref(StreamWriter& out, Random& random, const std::string& target,
          std::int32_t range = kLeafRange, std::int32_t pitch = 6000) {
  const std::int32_t x = random.below(range), y = random.below(range);
  const int columns = 1 + random.below(8), rows = 1 + random.below(8);
  out.empty(RecordType::Aref);
  out.text(RecordType::Sname, target);
  if (random.below(4) == 0) {
    out.bits(RecordType::Strans, 0x8000);
    out.reals(RecordType::Mag, {kReal2});
  }
  out.int16s(RecordType::ColRow, {columns, rows});
  // An AREF stores its origin and two far corners, each a full count of pitches away, not one
  // pitch. With pitch 6000, 3 columns and 2 rows they lie at x + 18000 and y + 16000. The row
  // pitch is rounded before it is multiplied, so the distance always divides evenly by the rows.
  out.xy({x, y, x + columns * pitch, y, x, y + rows * (pitch * 4 / 3)});
  out.empty(RecordType::EndEl);
}

void label(StreamWriter& out, Random& random, int n) {
  out.empty(RecordType::Text);
  // Texts all share the one entry behind the drawn layers, so the table must hold at least
  // kDrawnBenchLayers + 1 entries.
  out.int16s(RecordType::Layer, {kBenchLayers[kDrawnBenchLayers].layer});
  out.int16s(RecordType::TextType, {0});
  out.bits(RecordType::Presentation, random.below(16));
  out.xy({random.below(kLeafRange), random.below(kLeafRange)});
  out.text(RecordType::String, "net" + std::to_string(n));
  out.empty(RecordType::EndEl);
}

// Opens a structure that the caller must close with EndStr. The two time stamps are constants, as
// a clock reading would make each run's bytes differ.
void beginStructure(StreamWriter& out, const std::string& name) {
  out.int16s(RecordType::BgnStr, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
  out.text(RecordType::StrName, name);
}

// 300 leaves of equal share, each with boundaries, paths, references and arrays of earlier
// leaves and texts, and a top structure that places each leaf once.
void mixedStream(StreamWriter& out, Random& random, std::size_t target) {
  constexpr int kStructures = 300;
  // The extra share is set aside for the top structure. A target of 100 MB gives each leaf 332225
  // bytes.
  const std::size_t perStructure = target / (kStructures + 1);
  constexpr int kPathTypes[] = {0, 1, 2, 4};
  int labels = 0;
  for (int s = 0; s < kStructures; ++s) {
    const std::size_t end = out.written() + perStructure;
    beginStructure(out, structureName(s));
    // The size is tested before each element, so a leaf ends with the element that reaches its
    // share and may run over by part of it.
    while (out.written() < end) {
      // Out of 100 picks, 70 are rectangles, 8 polygons, 14 paths, 5 references, 1 an array and 2
      // texts. The first leaf has no earlier one to refer to, so there picks from 92 up all become
      // texts.
      const int pick = random.below(100);
      const BenchLayer& layer = drawnLayer(random);
      if (pick < 70) {
        rectangle(out, random, layer);
      } else if (pick < 78) {
        polygon(out, random, layer);
      } else if (pick < 92) {
        path(out, random, layer, kPathTypes[random.below(4)]);
      } else if (pick < 97 && s > 0) {
        // Drawing below s names only leaves already written, so the references can never form a
        // cycle.
        sref(out, random, structureName(random.below(s)));
      } else if (pick < 98 && s > 0) {
        aref(out, random, structureName(random.below(s)));
      } else {
        label(out, random, labels++);
      }
    }
    out.empty(RecordType::EndStr);
  }
  beginStructure(out, "top");
  for (int s = 0; s < kStructures; ++s) sref(out, random, structureName(s));
  out.empty(RecordType::EndStr);
}

// One structure of boundaries over the whole chip: 97 % rectangles, 3 % 20-point polygons.
void flatStream(StreamWriter& out, Random& random, std::size_t target) {
  beginStructure(out, "top");
  while (out.written() < target) {
    const bool outline = random.below(100) < 3;
    const BenchLayer& layer = drawnLayer(random);
    if (outline) {
      polygon(out, random, layer, kChipRange);
    } else {
      rectangle(out, random, layer, kChipRange);
    }
  }
  out.empty(RecordType::EndStr);
}

// One structure of paths of 2 to 10 vertices over the whole chip, of every path type in
// turn, a few with 45-degree segments.
void pathsStream(StreamWriter& out, Random& random, std::size_t target) {
  constexpr int kPathTypes[] = {0, 1, 2, 4};
  beginStructure(out, "top");
  for (int n = 0; out.written() < target; ++n) {
    // The path type follows the counter instead of a draw, so the four types get equal numbers of
    // paths, give or take one.
    path(out, random, drawnLayer(random), kPathTypes[n % 4], kChipRange, 9, true);
  }
  out.empty(RecordType::EndStr);
}

// A chip built as a hierarchy: 300 leaf cells of shapes (about 40 % of the bytes), 80 blocks
// that place leaves by rotated and mirrored references and by arrays (about 55 %), and a top
// structure that places the blocks by references and arrays.
void hierarchicalStream(StreamWriter& out, Random& random, std::size_t target) {
  constexpr int kLeaves = 300;
  constexpr int kBlocks = 80;
  constexpr int kPathTypes[] = {0, 1, 2, 4};
  // Multiplying before dividing keeps the rounding loss small: 100 MB gives 133333 bytes per leaf
  // and 687500 per block. The remaining 5 % is not handed out, as the top structure has a fixed
  // number of elements whatever the target.
  const std::size_t perLeaf = target * 40 / 100 / kLeaves;
  const std::size_t perBlock = target * 55 / 100 / kBlocks;
  for (int s = 0; s < kLeaves; ++s) {
    const std::size_t end = out.written() + perLeaf;
    beginStructure(out, structureName(s));
    while (out.written() < end) {
      const int pick = random.below(100);
      const BenchLayer& layer = drawnLayer(random);
      if (pick < 75) {
        rectangle(out, random, layer, 20000);
      } else if (pick < 85) {
        polygon(out, random, layer, 20000);
      } else {
        path(out, random, layer, kPathTypes[random.below(4)], 20000);
      }
    }
    out.empty(RecordType::EndStr);
  }
  for (int b = 0; b < kBlocks; ++b) {
    const std::size_t end = out.written() + perBlock;
    beginStructure(out, "block_" + std::to_string(b));
    while (out.written() < end) {
      // All leaves are written by now, so any of them may be named. Blocks refer only to leaves
      // and the top only to blocks, which fixes the depth at three levels.
      const std::string leaf = structureName(random.below(kLeaves));
      if (random.below(100) < 92) {
        sref(out, random, leaf, 1000000);
      } else {
        // The pitch is well above the default 6000 because shapes in these leaves start anywhere
        // within 20000.
        aref(out, random, leaf, 1000000, 25000);
      }
    }
    out.empty(RecordType::EndStr);
  }
  beginStructure(out, "top");
  for (int b = 0; b < kBlocks; ++b) sref(out, random, "block_" + std::to_string(b), kChipRange);
  // Twenty arrays of up to 8 by 8 blocks, so one short record can stand for 64 placements of a
  // block.
  for (int b = 0; b < kBlocks / 4; ++b) {
    aref(out, random, "block_" + std::to_string(random.below(kBlocks)), kChipRange, 1200000);
  }
  out.empty(RecordType::EndStr);
}

// Writes one entry for each layer of the table, the text layer included, and ends the program if
// the file cannot be opened.
void writeProcessFile(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) {
    std::fprintf(stderr, "Unable to write %s\n", path);
    std::exit(1);
  }
  for (const BenchLayer& l : kBenchLayers) {
    std::fprintf(file,
                 "LayerStart: %s\nLayer: %d\nDatatype: %d\nHeight: %g\nThickness: %g\n"
                 "Red: %g\nGreen: %g\nBlue: %g\nFilter: 0\nMetal: 0\nShow: 1\nLayerEnd\n\n",
                 l.name, l.layer, l.datatype, l.height, l.thickness, l.red, l.green, l.blue);
  }
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  const char* kind = "mixed";
  int first = 1;
  // The option is recognised only in front and with all three other arguments present. It moves
  // first from 1 to 3, so the output, size and process file are argv[first] to argv[first + 2]
  // either way.
  if (argc == 6 && std::strcmp(argv[1], "--kind") == 0) {
    kind = argv[2];
    first = 3;
  }
  void (*generate)(StreamWriter&, Random&, std::size_t) = nullptr;
  if (std::strcmp(kind, "mixed") == 0) generate = mixedStream;
  if (std::strcmp(kind, "flat") == 0) generate = flatStream;
  if (std::strcmp(kind, "paths") == 0) generate = pathsStream;
  if (std::strcmp(kind, "hier") == 0) generate = hierarchicalStream;
  // An unknown kind has left generate null and ends here too, before any file is created.
  if (argc - first != 3 || !generate) {
    std::fprintf(stderr,
                 "usage: make_stream [--kind mixed|flat|paths|hier] out.gds size-in-MB "
                 "out-process.txt\n");
    return 1;
  }
  // Megabytes are decimal and may be fractions: 0.5 gives 500000 bytes.
  const std::size_t target = static_cast<std::size_t>(std::atof(argv[first + 1]) * 1e6);
  std::FILE* file = std::fopen(argv[first], "wb");
  if (!file) {
    std::fprintf(stderr, "Unable to write %s\n", argv[first]);
    return 1;
  }
  writeProcessFile(argv[first + 2]);
  // The seed is a constant, so equal arguments give equal streams and timings can be compared
  // between runs.
  Random random(0x1a7e5eedULL);
  {
    // The block ends the writer's life before fclose, so it never outlives the file it writes to.
    StreamWriter out(file);
    out.int16s(RecordType::Header, {600});
    out.int16s(RecordType::BgnLib, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
    out.text(RecordType::LibName, "bench.db");
    out.reals(RecordType::Units, {kReal0001, kReal1e9});
    generate(out, random, target);
    out.empty(RecordType::EndLib);
  }
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "Unable to write %s\n", argv[first]);
    return 1;
  }
  return 0;
}
