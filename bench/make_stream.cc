// Writes a large, deterministic GDS2 stream and its process file, for the read benchmark.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The layers of the stream, written to its process file.
struct BenchLayer {
  const char* name;
  std::int32_t layer;
  std::int32_t datatype;
  float height;
  float thickness;
  float red;
  float green;
  float blue;
};

// Heights and thicknesses in database units (1 nm).
constexpr std::array<BenchLayer, 10> kBenchLayers = {{
    {"nwell", 64, 20, 0, 300, 0.6f, 0.6f, 0.3f},
    {"diff", 65, 20, 0, 150, 0.3f, 0.8f, 0.3f},
    {"poly", 66, 20, 300, 180, 0.8f, 0.2f, 0.2f},
    {"licon", 66, 44, 480, 440, 0.4f, 0.4f, 0.4f},
    {"li1", 67, 20, 920, 100, 0.6f, 0.3f, 0.8f},
    {"mcon", 67, 44, 1020, 340, 0.4f, 0.4f, 0.4f},
    {"met1", 68, 20, 1360, 360, 0.3f, 0.4f, 0.9f},
    {"via", 68, 44, 1720, 270, 0.4f, 0.4f, 0.4f},
    {"met2", 69, 20, 1990, 360, 0.9f, 0.6f, 0.2f},
    {"text", 83, -1, 2350, 0, 1.0f, 1.0f, 1.0f},  // texts carry no datatype
}};

// The drawn layers are all but the last; texts go on the last.
constexpr std::size_t kDrawnBenchLayers = kBenchLayers.size() - 1;

// A fixed generator with its own arithmetic, so that every platform writes the same bytes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

class StreamWriter {
 public:
  explicit StreamWriter(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 70000); }
  ~StreamWriter() { flush(); }

  std::size_t written() const { return written_ + buffer_.size(); }

  void begin(std::uint8_t type, std::uint8_t dataType, std::size_t payload) {
    put16(static_cast<std::uint16_t>(payload + 4));
    buffer_.push_back(static_cast<char>(type));
    buffer_.push_back(static_cast<char>(dataType));
  }
  void empty(std::uint8_t type) {
    begin(type, 0, 0);
    maybeFlush();
  }
  void int16s(std::uint8_t type, std::initializer_list<int> values) {
    begin(type, 2, 2 * values.size());
    for (int v : values) put16(static_cast<std::uint16_t>(v));
    maybeFlush();
  }
  void int32(std::uint8_t type, std::int32_t value) {
    begin(type, 3, 4);
    put32(static_cast<std::uint32_t>(value));
    maybeFlush();
  }
  void reals(std::uint8_t type, std::initializer_list<std::uint64_t> encoded) {
    begin(type, 5, 8 * encoded.size());
    for (std::uint64_t v : encoded) {
      put32(static_cast<std::uint32_t>(v >> 32));
      put32(static_cast<std::uint32_t>(v));
    }
    maybeFlush();
  }
  void text(std::uint8_t type, const std::string& s) {
    const std::size_t padded = s.size() + (s.size() % 2);
    begin(type, 6, padded);
    buffer_.append(s);
    if (padded != s.size()) buffer_.push_back('\0');
    maybeFlush();
  }
  void xy(const std::vector<std::int32_t>& coordinates) {
    begin(16, 3, 4 * coordinates.size());
    for (std::int32_t c : coordinates) put32(static_cast<std::uint32_t>(c));
    maybeFlush();
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

  void put16(std::uint16_t v) {
    buffer_.push_back(static_cast<char>(v >> 8));
    buffer_.push_back(static_cast<char>(v));
  }
  void put32(std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v >> 16));
    put16(static_cast<std::uint16_t>(v));
  }
  void maybeFlush() {
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::FILE* file_;
  std::string buffer_;
  std::size_t written_ = 0;
};

// Eight-byte reals of the few values the stream holds.
constexpr std::uint64_t kReal0001 = 0x3E4189374BC6A7EFULL;  // 0.001
constexpr std::uint64_t kReal1e9 = 0x3944B82FA09B5A51ULL;   // 1e-9
constexpr std::uint64_t kAngles[] = {0, 0x425A000000000000ULL, 0x42B4000000000000ULL,
                                     0x4310E00000000000ULL};  // 0, 90, 180, 270
constexpr std::uint64_t kReal2 = 0x4120000000000000ULL;       // 2.0

enum : std::uint8_t {
  kHeader = 0,
  kBgnLib = 1,
  kLibName = 2,
  kUnits = 3,
  kEndLib = 4,
  kBgnStr = 5,
  kStrName = 6,
  kEndStr = 7,
  kBoundary = 8,
  kPath = 9,
  kSref = 10,
  kAref = 11,
  kText = 12,
  kLayer = 13,
  kDatatype = 14,
  kWidth = 15,
  kEndEl = 17,
  kSname = 18,
  kColRow = 19,
  kTextType = 22,
  kPresentation = 23,
  kString = 25,
  kStrans = 26,
  kMag = 27,
  kAngle = 28,
  kPathType = 33,
  kBgnExtn = 48,
  kEndExtn = 49,
};

constexpr int kStructures = 300;

std::string structureName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "cell_%03d", i);
  return name;
}

void layerRecords(StreamWriter& out, const BenchLayer& layer) {
  out.int16s(kLayer, {layer.layer});
  out.int16s(kDatatype, {layer.datatype});
}

void rectangle(StreamWriter& out, Random& random, const BenchLayer& layer) {
  const std::int32_t x = random.below(100000), y = random.below(100000);
  const std::int32_t w = 100 + random.below(5000), h = 100 + random.below(5000);
  out.empty(kBoundary);
  layerRecords(out, layer);
  out.xy({x, y, x + w, y, x + w, y + h, x, y + h, x, y});
  out.empty(kEndEl);
}

void polygon(StreamWriter& out, Random& random, const BenchLayer& layer) {
  const std::int32_t x = random.below(100000), y = random.below(100000);
  std::vector<std::int32_t> xy;
  // A staircase outline of 19 corners, closed by a repeat of the first.
  std::int32_t cx = x, cy = y;
  for (int i = 0; i < 9; ++i) {
    xy.insert(xy.end(), {cx, cy});
    cx += 200 + random.below(400);
    xy.insert(xy.end(), {cx, cy});
    cy += 200 + random.below(400);
  }
  xy.insert(xy.end(), {cx, cy, x, cy, x, y});
  out.empty(kBoundary);
  layerRecords(out, layer);
  out.xy(xy);
  out.empty(kEndEl);
}

void path(StreamWriter& out, Random& random, const BenchLayer& layer, int pathType) {
  std::vector<std::int32_t> xy;
  std::int32_t x = random.below(100000), y = random.below(100000);
  const int points = 2 + random.below(6);
  for (int i = 0; i < points; ++i) {
    xy.insert(xy.end(), {x, y});
    if (i % 2 == 0)
      x += 500 + random.below(3000);
    else
      y += 500 + random.below(3000);
  }
  out.empty(kPath);
  layerRecords(out, layer);
  out.int16s(kPathType, {pathType});
  out.int32(kWidth, 140 + 2 * random.below(200));
  if (pathType == 4) {
    out.int32(kBgnExtn, 70);
    out.int32(kEndExtn, 35);
  }
  out.xy(xy);
  out.empty(kEndEl);
}

void sref(StreamWriter& out, Random& random, int target) {
  out.empty(kSref);
  out.text(kSname, structureName(target));
  const bool mirrored = random.below(2) == 0;
  const int angle = random.below(4);
  if (mirrored || angle != 0) out.int16s(kStrans, {mirrored ? 0x8000 : 0});
  if (angle != 0) out.reals(kAngle, {kAngles[angle]});
  out.xy({random.below(100000), random.below(100000)});
  out.empty(kEndEl);
}

void aref(StreamWriter& out, Random& random, int target) {
  const std::int32_t x = random.below(100000), y = random.below(100000);
  const int columns = 1 + random.below(8), rows = 1 + random.below(8);
  out.empty(kAref);
  out.text(kSname, structureName(target));
  if (random.below(4) == 0) {
    out.int16s(kStrans, {0x8000});
    out.reals(kMag, {kReal2});
  }
  out.int16s(kColRow, {columns, rows});
  out.xy({x, y, x + columns * 6000, y, x, y + rows * 8000});
  out.empty(kEndEl);
}

void label(StreamWriter& out, Random& random, int n) {
  out.empty(kText);
  out.int16s(kLayer, {kBenchLayers[kDrawnBenchLayers].layer});
  out.int16s(kTextType, {0});
  out.int16s(kPresentation, {random.below(16)});
  out.xy({random.below(100000), random.below(100000)});
  out.text(kString, "net" + std::to_string(n));
  out.empty(kEndEl);
}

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
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_stream out.gds size-in-MB out-process.txt\n");
    return 1;
  }
  const std::size_t target = static_cast<std::size_t>(std::atof(argv[2]) * 1e6);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::fprintf(stderr, "Unable to write %s\n", argv[1]);
    return 1;
  }
  writeProcessFile(argv[3]);
  Random random(0x1a7e5eedULL);
  {
    StreamWriter out(file);
    out.int16s(kHeader, {600});
    out.int16s(kBgnLib, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
    out.text(kLibName, "bench.db");
    out.reals(kUnits, {kReal0001, kReal1e9});
    // Leaf structures share the size evenly; each places only structures written before it.
    const std::size_t perStructure = target / (kStructures + 1);
    constexpr int kPathTypes[] = {0, 1, 2, 4};
    int labels = 0;
    for (int s = 0; s < kStructures; ++s) {
      const std::size_t end = out.written() + perStructure;
      out.int16s(kBgnStr, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
      out.text(kStrName, structureName(s));
      while (out.written() < end) {
        const int pick = random.below(100);
        const BenchLayer& layer =
            kBenchLayers[random.below(static_cast<std::int32_t>(kDrawnBenchLayers))];
        if (pick < 70) {
          rectangle(out, random, layer);
        } else if (pick < 78) {
          polygon(out, random, layer);
        } else if (pick < 92) {
          path(out, random, layer, kPathTypes[random.below(4)]);
        } else if (pick < 97 && s > 0) {
          sref(out, random, random.below(s));
        } else if (pick < 98 && s > 0) {
          aref(out, random, random.below(s));
        } else {
          label(out, random, labels++);
        }
      }
      out.empty(kEndStr);
    }
    // The top structure places every leaf once.
    out.int16s(kBgnStr, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
    out.text(kStrName, "top");
    for (int s = 0; s < kStructures; ++s) sref(out, random, s);
    out.empty(kEndStr);
    out.empty(kEndLib);
  }
  std::fclose(file);
  return 0;
}
