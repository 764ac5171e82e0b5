// Writes a deterministic synthetic chip: the standard cells of a library folder copied whole,
// placed in rows as a placer places them, routed on the five metals, and a config file whose
// camera frames the chip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "bench/stream_writer.h"
#include "gds/record_type.h"
#include "gds/stream_primitives.h"

namespace {

constexpr const char* kTopName = "chip";

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_chip: %s\n", message.c_str());
  std::exit(1);
}

// The byte at `at` of a stream held as text, for the big-endian loads of gds/.
const std::byte* byteAt(std::string_view bytes, std::size_t offset) {
  return reinterpret_cast<const std::byte*>(bytes.data() + offset);
}

std::string readWhole(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) fail("cannot read " + path.string());
  std::string data;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
  const bool bad = std::ferror(file) != 0;
  std::fclose(file);
  if (bad) fail("cannot read " + path.string());
  return data;
}

// A structure of the library, its records as its file holds them, and its outline: the
// bounding box of its cell-area (81/4) and placement-boundary (236/0) rectangles.
struct Cell {
  std::string name;
  std::string records;  // BGNSTR up to and with ENDSTR
  std::string file;
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool hasOutline = false;
};

struct Library {
  std::string units;  // the whole UNITS record, the same in every file
  std::string unitsFile;
  std::vector<Cell> cells;
};

bool isOutlineLayer(int layer, int datatype) {
  return (layer == 81 && datatype == 4) || (layer == 236 && datatype == 0);
}

void addCell(Library& library, Cell cell) {
  for (const Cell& known : library.cells) {
    if (known.name != cell.name) continue;
    // The same cell copied into two files (a macro's sub-cells) is kept once.
    if (known.records == cell.records) return;
    fail("structure " + cell.name + " of " + cell.file + " differs from the one of " + known.file +
         "; structure names must stay unique");
  }
  library.cells.push_back(std::move(cell));
}

// Reads one stream of the library: its UNITS, and each structure whole.
void readCellFile(const std::filesystem::path& path, Library& library) {
  const std::string data = readWhole(path);
  const std::string where = path.filename().string();
  std::string_view bytes = data;
  bool inStructure = false, ended = false, inBoundary = false;
  std::size_t structureStart = 0;
  int layer = -1, datatype = -1;
  Cell cell;
  for (std::size_t at = 0; at < bytes.size() && !ended;) {
    if (bytes.size() - at < 4)
      fail(where + ": a record is cut short at byte " + std::to_string(at));
    const std::size_t length = loadUint16(byteAt(bytes, at));
    if (length < 4 || length % 2 != 0 || length > bytes.size() - at) {
      fail(where + ": a record of length " + std::to_string(length) + " at byte " +
           std::to_string(at));
    }
    const auto type = static_cast<RecordType>(bytes[at + 2]);
    const std::size_t payload = at + 4, size = length - 4;
    switch (type) {
      case RecordType::Units: {
        if (size != 16) fail(where + ": UNITS holds " + std::to_string(size) + " bytes");
        const std::string record(bytes.substr(at, length));
        if (library.units.empty()) {
          library.units = record;
          library.unitsFile = where;
        } else if (library.units != record) {
          fail("the UNITS of " + where + " differ from those of " + library.unitsFile);
        }
        break;
      }
      case RecordType::BgnStr:
        if (inStructure) fail(where + ": BGNSTR inside a structure");
        if (library.units.empty()) fail(where + ": a structure before UNITS");
        inStructure = true;
        structureStart = at;
        cell = Cell{};
        cell.file = where;
        break;
      case RecordType::StrName: {
        std::string_view name = bytes.substr(payload, size);
        while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
        cell.name = name;
        break;
      }
      case RecordType::Boundary:
        inBoundary = true;
        layer = datatype = -1;
        break;
      case RecordType::Layer:
        if (size >= 2) layer = loadInt16(byteAt(bytes, payload));
        break;
      case RecordType::Datatype:
        if (size >= 2) datatype = loadInt16(byteAt(bytes, payload));
        break;
      case RecordType::Xy:
        if (inBoundary && isOutlineLayer(layer, datatype)) {
          for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::int32_t x = loadInt32(byteAt(bytes, payload + i));
            const std::int32_t y = loadInt32(byteAt(bytes, payload + i + 4));
            if (!cell.hasOutline) {
              cell.x0 = cell.x1 = x;
              cell.y0 = cell.y1 = y;
              cell.hasOutline = true;
            }
            cell.x0 = std::min(cell.x0, x);
            cell.x1 = std::max(cell.x1, x);
            cell.y0 = std::min(cell.y0, y);
            cell.y1 = std::max(cell.y1, y);
          }
        }
        break;
      case RecordType::EndEl:
        inBoundary = false;
        break;
      case RecordType::EndStr:
        if (!inStructure) fail(where + ": ENDSTR outside a structure");
        if (cell.name.empty()) fail(where + ": a structure without a name");
        inStructure = false;
        cell.records = data.substr(structureStart, at + length - structureStart);
        addCell(library, std::move(cell));
        break;
      case RecordType::EndLib:
        ended = true;
        break;
      default:
        break;
    }
    at += length;
  }
  if (!ended || inStructure) fail(where + ": the stream ends before ENDLIB");
}

Library readLibrary(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("sky130_fd_sc_hd__") && name.ends_with(".gds")) {
      files.push_back(entry.path());
    }
  }
  if (error) fail("cannot list " + folder.string() + ": " + error.message());
  if (files.empty()) fail("no sky130_fd_sc_hd__*.gds in " + folder.string());
  std::sort(files.begin(), files.end());
  Library library;
  for (const auto& file : files) readCellFile(file, library);
  return library;
}

// What a placed cell does in the rows.
enum class Role { Logic, Tap, Decap, Fill };

struct Master {
  std::size_t cell;  // index in the library
  Role role;
  std::int32_t sites;
  int weight;  // how often a placer picks it, among the logic cells
};

// How often each logic cell turns up in a synthesised design (flip-flops, inverters and
// two-input gates most); a cell not named here gets 10.
int weightOf(std::string_view name) {
  constexpr struct {
    const char* suffix;
    int weight;
  } kWeights[] = {
      {"__inv_1", 60},    {"__inv_2", 20},  {"__nand2_1", 70},        {"__nand2_2", 20},
      {"__nor2_1", 50},   {"__nor2_2", 15}, {"__buf_1", 50},          {"__a21oi_2", 40},
      {"__and2b_1", 30},  {"__mux2_1", 30}, {"__a2111o_1", 10},       {"__xor3_1", 8},
      {"__fa_2", 8},      {"__ha_1", 10},   {"__dfxtp_1", 80},        {"__sdfbbn_1", 4},
      {"__clkbuf_16", 3}, {"__conb_1", 5},  {"__macro_sparecell", 1},
  };
  for (const auto& w : kWeights) {
    if (name.ends_with(w.suffix)) return w.weight;
  }
  return 10;
}

// The rows' geometry, found from the cells: the common height of their outlines and the
// greatest common divisor of their widths.
struct Rows {
  std::int32_t height = 0, site = 0;
  std::vector<Master> masters;
  std::vector<std::size_t> logic;  // indices in `masters`
  int totalWeight = 0;
  int tap = -1, decap = -1, fill = -1;
};

Rows findRows(const Library& library) {
  Rows rows;
  std::vector<std::int32_t> heights;
  for (const Cell& c : library.cells) {
    if (c.hasOutline && c.x0 == 0 && c.y0 == 0 && c.x1 > 0) heights.push_back(c.y1);
  }
  if (heights.empty()) fail("no cell has an outline (81/4 or 236/0) from the origin");
  std::sort(heights.begin(), heights.end());
  std::int32_t best = heights[0];
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < heights.size();) {
    std::size_t j = i;
    while (j < heights.size() && heights[j] == heights[i]) ++j;
    if (j - i > bestCount) {
      bestCount = j - i;
      best = heights[i];
    }
    i = j;
  }
  rows.height = best;
  for (const Cell& c : library.cells) {
    if (c.hasOutline && c.x0 == 0 && c.y0 == 0 && c.y1 == best && c.x1 > 0) {
      rows.site = std::gcd(rows.site, c.x1);
    }
  }
  for (std::size_t i = 0; i < library.cells.size(); ++i) {
    const Cell& c = library.cells[i];
    // Cells of other heights (a double-height tap) are copied, not placed.
    if (!c.hasOutline || c.x0 != 0 || c.y0 != 0 || c.y1 != best || c.x1 <= 0) continue;
    Master m{i, Role::Logic, c.x1 / rows.site, 0};
    if (c.name.ends_with("__tapvpwrvgnd_1") && m.sites == 1) {
      m.role = Role::Tap;
      rows.tap = static_cast<int>(rows.masters.size());
    } else if (c.name.ends_with("__fill_1") && m.sites == 1) {
      m.role = Role::Fill;
      rows.fill = static_cast<int>(rows.masters.size());
    } else if (c.name.find("__decap_") != std::string::npos) {
      m.role = Role::Decap;
      rows.decap = static_cast<int>(rows.masters.size());
    } else {
      m.weight = weightOf(c.name);
      rows.logic.push_back(rows.masters.size());
      rows.totalWeight += m.weight;
    }
    rows.masters.push_back(m);
  }
  if (rows.logic.empty()) fail("the library holds no logic cell of the row height");
  return rows;
}

// The four orientations of a cell in a row: N and FN (mirrored left to right) in the upright
// rows, FS (flipped upside down) and S (turned by 180 degrees) in the flipped ones.
enum class Orient : std::uint8_t { N, FN, FS, S };

// One placement: a cell, or a run of `count` equal cells side by side (an array).
struct Placement {
  std::int32_t master;
  Orient orient;
  std::int32_t site;  // left edge, in sites
  std::int32_t row;
  std::int32_t count;
};

// Fills the rows one by one, the taps of each row at a fixed pitch (offset by half a pitch in
// the flipped rows, a checkerboard), until `target` cells are placed.
class Placer {
 public:
  Placer(const Rows& rows, std::int32_t sitesPerRow, std::int32_t tapPitch)
      : rows_(rows), sitesPerRow_(sitesPerRow), tapPitch_(tapPitch) {}

  // The placements of rows 0, 1, ... until `target` cells (an array counts each of its cells).
  void place(Random& random, std::int64_t target) {
    while (placed_ < target) placeRow(random, rowCount_++, target);
  }

  const std::vector<Placement>& placements() const { return placements_; }
  std::int64_t placed() const { return placed_; }
  std::int32_t rowCount() const { return rowCount_; }
  std::int32_t tapOffset(std::int32_t row) const { return row % 2 == 0 ? 0 : tapPitch_ / 2; }
  bool hasTaps() const { return rows_.tap >= 0; }

 private:
  void placeRow(Random& random, std::int32_t row, std::int64_t target) {
    // The taps of every row are placed by the arrays that `writeTaps` writes; they are
    // counted here, and the cells fill the segments between them.
    std::int32_t start = 0;
    if (hasTaps()) {
      for (std::int32_t t = tapOffset(row); t < sitesPerRow_; t += tapPitch_) {
        fillSegment(random, row, start, t, target);
        ++placed_;
        start = t + 1;
      }
    }
    fillSegment(random, row, start, sitesPerRow_, target);
  }

  void add(std::int32_t master, std::int32_t row, std::int32_t site, std::int32_t count,
           Random& random) {
    const bool upright = row % 2 == 0;
    Orient orient = upright ? Orient::N : Orient::FS;
    // A placer mirrors a cell (left to right) in about one placement in five.
    if (count == 1 && random.below(5) == 0) orient = upright ? Orient::FN : Orient::S;
    placements_.push_back({master, orient, site, row, count});
    placed_ += count;
  }

  // A gap of `sites` filled with decaps and then single-site fillers, each kind as one array.
  void fillGap(Random& random, std::int32_t row, std::int32_t site, std::int32_t sites,
               std::int64_t target) {
    if (rows_.decap >= 0) {
      const std::int32_t width = rows_.masters[static_cast<std::size_t>(rows_.decap)].sites;
      const std::int32_t count =
          static_cast<std::int32_t>(std::min<std::int64_t>(sites / width, target - placed_));
      if (count > 0) {
        add(rows_.decap, row, site, count, random);
        site += count * width;
        sites -= count * width;
      }
    }
    if (rows_.fill >= 0) {
      const std::int32_t count =
          static_cast<std::int32_t>(std::min<std::int64_t>(sites, target - placed_));
      if (count > 0) add(rows_.fill, row, site, count, random);
    }
  }

  std::int32_t pickLogic(Random& random) const {
    std::int32_t pick = random.below(rows_.totalWeight);
    for (std::size_t i : rows_.logic) {
      pick -= rows_.masters[i].weight;
      if (pick < 0) return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(rows_.logic.back());
  }

  // Logic cells from `site` to `end`, with a gap of 1 to 6 sites after about one in three
  // (a utilisation of about 70 %); the gaps and the end of the segment take fillers.
  void fillSegment(Random& random, std::int32_t row, std::int32_t site, std::int32_t end,
                   std::int64_t target) {
    while (site < end && placed_ < target) {
      if (random.below(100) < 30) {
        const std::int32_t gap = std::min(1 + random.below(6), end - site);
        fillGap(random, row, site, gap, target);
        site += gap;
        continue;
      }
      const std::int32_t master = pickLogic(random);
      const std::int32_t sites = rows_.masters[static_cast<std::size_t>(master)].sites;
      if (sites > end - site) {
        fillGap(random, row, site, end - site, target);
        return;
      }
      add(master, row, site, 1, random);
      site += sites;
    }
  }

  const Rows& rows_;
  std::int32_t sitesPerRow_, tapPitch_;
  std::vector<Placement> placements_;
  std::int64_t placed_ = 0;
  std::int32_t rowCount_ = 0;
};

// The lengths of this chip in database units, from lengths in nm.
struct Scale {
  std::int32_t perNm;
  std::int32_t operator()(std::int32_t nm) const { return nm * perNm; }
};

class ChipWriter {
 public:
  ChipWriter(StreamWriter& out, const Library& library, const Rows& rows)
      : out_(out), library_(library), rows_(rows) {}

  void sref(const Master& m, Orient orient, std::int32_t x, std::int32_t y) {
    out_.empty(RecordType::Sref);
    out_.text(RecordType::Sname, library_.cells[m.cell].name);
    transform(orient);
    xy_.assign({x, y});
    out_.xy(xy_);
    out_.empty(RecordType::EndEl);
    ++srefs_;
  }

  void aref(const Master& m, Orient orient, int columns, int rowsOf, std::int32_t x, std::int32_t y,
            std::int32_t columnStep, std::int32_t rowStep) {
    out_.empty(RecordType::Aref);
    out_.text(RecordType::Sname, library_.cells[m.cell].name);
    transform(orient);
    out_.int16s(RecordType::ColRow, {columns, rowsOf});
    xy_.assign({x, y, x + columns * columnStep, y, x, y + rowsOf * rowStep});
    out_.xy(xy_);
    out_.empty(RecordType::EndEl);
    ++arefs_;
  }

  // A cell (or a run of them) whose footprint starts at `x` in the row whose lower edge is `y`.
  void placement(const Placement& p, std::int32_t x, std::int32_t y) {
    const Master& m = rows_.masters[static_cast<std::size_t>(p.master)];
    const std::int32_t width = m.sites * rows_.site, height = rows_.height;
    const bool right = p.orient == Orient::FN || p.orient == Orient::S;
    const bool top = p.orient == Orient::FS || p.orient == Orient::S;
    const std::int32_t ox = right ? x + width : x, oy = top ? y + height : y;
    if (p.count == 1) {
      sref(m, p.orient, ox, oy);
    } else {
      aref(m, p.orient, p.count, 1, ox, oy, width, height);
    }
  }

  void boundary(int layer, int datatype, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) {
    out_.empty(RecordType::Boundary);
    out_.int16s(RecordType::Layer, {layer});
    out_.int16s(RecordType::Datatype, {datatype});
    xy_.assign({x0, y0, x1, y0, x1, y1, x0, y1, x0, y0});
    out_.xy(xy_);
    out_.empty(RecordType::EndEl);
    ++boundaries_;
  }

  void path(int layer, int pathType, std::int32_t width, const std::vector<std::int32_t>& xy) {
    out_.empty(RecordType::Path);
    out_.int16s(RecordType::Layer, {layer});
    out_.int16s(RecordType::Datatype, {20});
    out_.int16s(RecordType::PathType, {pathType});
    out_.int32(RecordType::Width, width);
    out_.xy(xy);
    out_.empty(RecordType::EndEl);
    ++paths_;
  }

  std::int64_t srefs() const { return srefs_; }
  std::int64_t arefs() const { return arefs_; }
  std::int64_t paths() const { return paths_; }
  std::int64_t boundaries() const { return boundaries_; }

 private:
  void transform(Orient orient) {
    switch (orient) {
      case Orient::N:
        break;
      case Orient::FN:  // mirrored in x, then turned: x becomes -x
        out_.bits(RecordType::Strans, 0x8000);
        out_.reals(RecordType::Angle, {kAngles[2]});
        break;
      case Orient::FS:  // mirrored in x: y becomes -y
        out_.bits(RecordType::Strans, 0x8000);
        break;
      case Orient::S:
        out_.bits(RecordType::Strans, 0);
        out_.reals(RecordType::Angle, {kAngles[2]});
        break;
    }
  }

  StreamWriter& out_;
  const Library& library_;
  const Rows& rows_;
  std::vector<std::int32_t> xy_;
  std::int64_t srefs_ = 0, arefs_ = 0, paths_ = 0, boundaries_ = 0;
};

// The taps of each column as two arrays: the upright rows, and the flipped rows beside them.
void writeTaps(ChipWriter& chip, const Placer& placer, const Rows& rows, std::int32_t sitesPerRow,
               std::int32_t tapPitch) {
  if (!placer.hasTaps()) return;
  const Master& tap = rows.masters[static_cast<std::size_t>(rows.tap)];
  const std::int32_t h = rows.height;
  for (int parity = 0; parity < 2; ++parity) {
    const int count = (placer.rowCount() - parity + 1) / 2;
    if (count <= 0) continue;
    const Orient orient = parity == 0 ? Orient::N : Orient::FS;
    const std::int32_t y = parity == 0 ? 0 : 2 * h;
    for (std::int32_t t = placer.tapOffset(parity); t < sitesPerRow; t += tapPitch) {
      const std::int32_t x = t * rows.site;
      if (count == 1) {
        chip.sref(tap, orient, x, y);
      } else {
        chip.aref(tap, orient, 1, count, x, y, rows.site, 2 * h);
      }
    }
  }
}

// One metal of the routing: its layer, the via below it, its track pitch, its usual width,
// whether it runs horizontally, and its share of the paths.
struct Metal {
  int layer;
  int viaLayer;
  std::int32_t pitch, width, via;  // nm
  bool horizontal;
  int share;
};

constexpr Metal kMetals[] = {
    {68, 67, 340, 140, 170, true, 38},   // met1, mcon below
    {69, 68, 460, 140, 150, false, 38},  // met2, via
    {70, 69, 680, 300, 200, true, 16},   // met3, via2
    {71, 70, 920, 300, 200, false, 7},   // met4, via3
    {72, 71, 3400, 1600, 800, true, 1},  // met5, via4
};

// The grid points of one metal's tracks, each taken by at most one wire. Wires of different
// nets on one layer never touch in a routed chip, so a wire walks only over free points: a
// point of the track beside a wire is free, since the pitch leaves room for both widths.
class Tracks {
 public:
  Tracks(std::int32_t pitch, std::int32_t width, std::int32_t height)
      : pitch_(pitch),
        columns_(std::max(1, width / pitch)),
        rows_(std::max(1, height / pitch)),
        taken_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

  std::int32_t columns() const { return columns_; }
  std::int32_t rows() const { return rows_; }
  std::int32_t at(std::int32_t track) const { return pitch_ / 2 + track * pitch_; }
  bool inside(std::int32_t i, std::int32_t j) const {
    return i >= 0 && j >= 0 && i < columns_ && j < rows_;
  }
  bool free(std::int32_t i, std::int32_t j) const { return inside(i, j) && !taken_[index(i, j)]; }
  void take(std::int32_t i, std::int32_t j) { taken_[index(i, j)] = true; }
  // Every point whose track lies within `reach` of the line x = `x` (or y = `y`).
  void takeColumnsNear(std::int32_t x, std::int32_t reach) {
    for (std::int32_t i = 0; i < columns_; ++i) {
      if (std::abs(at(i) - x) >= reach) continue;
      for (std::int32_t j = 0; j < rows_; ++j) take(i, j);
    }
  }
  void takeRowsNear(std::int32_t y, std::int32_t reach) {
    for (std::int32_t j = 0; j < rows_; ++j) {
      if (std::abs(at(j) - y) >= reach) continue;
      for (std::int32_t i = 0; i < columns_; ++i) take(i, j);
    }
  }

 private:
  std::size_t index(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(i);
  }

  std::int32_t pitch_, columns_, rows_;
  std::vector<bool> taken_;
};

// The power grid: pairs of met4 straps up the chip and of met5 straps across it, every
// 150 um; the tracks near them are taken. The met1 tracks over the cells' power rails (at
// every row boundary) are taken too.
void writePowerGrid(ChipWriter& chip, std::vector<Tracks>& tracks, std::int32_t width,
                    std::int32_t height, std::int32_t rowHeight, const Scale& nm) {
  const std::int32_t pitch = nm(150000), strap = nm(1600), apart = nm(10000);
  std::vector<std::int32_t> xy;
  for (std::int32_t x = nm(20000); x + apart < width; x += pitch) {
    for (std::int32_t at : {x, x + apart}) {
      xy.assign({at, 0, at, height});
      chip.path(71, 0, strap, xy);
      tracks[3].takeColumnsNear(at, strap / 2 + nm(2 * kMetals[3].width + 140));
    }
  }
  for (std::int32_t y = nm(20000); y + apart < height; y += pitch) {
    for (std::int32_t at : {y, y + apart}) {
      xy.assign({0, at, width, at});
      chip.path(72, 0, strap, xy);
      tracks[4].takeRowsNear(at, strap / 2 + nm(kMetals[4].width / 2 + 300));
    }
  }
  for (std::int32_t y = 0; y <= height; y += rowHeight) tracks[0].takeRowsNear(y, nm(450));
}

// Routing of 2 to 10 vertices on the free grid points of one metal, segments alternating
// between the metal's direction and the other one: four in five up to 8 um long, a few up to
// 250 um, each cut short where it would meet another wire; a via at each end. A path that
// finds no room is tried again elsewhere, up to four times the number asked for.
void writeRouting(ChipWriter& chip, std::vector<Tracks>& tracks, Random& random, std::int64_t count,
                  const Scale& nm) {
  std::vector<std::int32_t> xy;
  std::int64_t written = 0;
  for (std::int64_t attempt = 0; written < count && attempt < 4 * count; ++attempt) {
    std::int32_t pick = random.below(100);
    std::size_t m = 0;
    while (pick >= kMetals[m].share) pick -= kMetals[m++].share;
    const Metal& metal = kMetals[m];
    Tracks& grid = tracks[m];
    std::int32_t i = random.below(grid.columns()), j = random.below(grid.rows());
    if (!grid.free(i, j)) continue;
    grid.take(i, j);
    const int points = 2 + random.below(9);
    xy.assign({grid.at(i), grid.at(j)});
    for (int p = 1; p < points; ++p) {
      const bool alongX = (p % 2 == 1) == metal.horizontal;
      const int reach = random.below(100);
      const std::int32_t reachNm = reach < 80 ? 8000 : reach < 98 ? 40000 : 250000;
      const std::int32_t length = 1 + random.below(std::max(1, nm(reachNm) / nm(metal.pitch)));
      const std::int32_t di = alongX ? 1 : 0, dj = alongX ? 0 : 1;
      std::int32_t sign = random.below(2) == 0 ? 1 : -1;
      if (!grid.free(i + sign * di, j + sign * dj)) sign = -sign;
      std::int32_t steps = 0;
      while (steps < length && grid.free(i + sign * di, j + sign * dj)) {
        i += sign * di;
        j += sign * dj;
        grid.take(i, j);
        ++steps;
      }
      if (steps == 0) break;  // hemmed in: the path ends here
      xy.insert(xy.end(), {grid.at(i), grid.at(j)});
    }
    if (xy.size() < 4) continue;  // its start point stays taken, as by a pin
    const std::int32_t w = nm(metal.width) * (m < 4 && random.below(8) == 0 ? 2 : 1);
    chip.path(metal.layer, random.below(2) == 0 ? 0 : 2, w, xy);
    const std::int32_t half = nm(metal.via) / 2;
    for (std::size_t end : {std::size_t{0}, xy.size() - 2}) {
      chip.boundary(metal.viaLayer, 44, xy[end] - half, xy[end + 1] - half, xy[end] + half,
                    xy[end + 1] + half);
    }
    ++written;
  }
}

// A camera straight above the chip's centre, high enough that the whole chip fits the
// picture, a light at the camera and one high above a corner. The scene puts the camera at
// ZMod times 1.8 times the larger half side; POV-Ray's default camera sees 0.667 of its
// distance to either side and 0.5 up and down.
void writeConfig(const char* path, double width, double height) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) fail(std::string("cannot write ") + path);
  const double d = 1.8 * std::max(width, height) / 2;
  const double zmod = 1.08 * std::max(width / 2 / 0.667, height / 2 / 0.5) / d;
  std::fprintf(file,
               "# The synthetic chip seen from straight above its centre, the whole chip in the\n"
               "# picture (%.1f um by %.1f um).\n"
               "GlobalStart\nAmbient: 0.6\nGlobalEnd\n\n"
               "PositionStart\nType: Camera\nPosition: Centre\nZMod: %.3f\nPositionEnd\n\n"
               "PositionStart\nType: LookAt\nPosition: Centre\nPositionEnd\n\n"
               "PositionStart\nType: Light\nPosition: Centre\nZMod: %.3f\nPositionEnd\n\n"
               "PositionStart\nType: Light\nPosition: TopLeft\nZMod: 3\nPositionEnd\n",
               width, height, zmod, zmod);
  if (std::fclose(file) != 0) fail(std::string("cannot write ") + path);
}

constexpr const char* kUsage =
    "usage: make_chip [--cells N] [--paths N] CELL_FOLDER out.gds out-config.txt\n"
    "  Places about N standard cells (1000000 by default, at least 100) of the\n"
    "  sky130_fd_sc_hd__*.gds streams of CELL_FOLDER in rows and routes them with\n"
    "  N * 3 / 10 paths (or --paths); prints the top structure's name.\n";

}  // namespace

int main(int argc, char** argv) {
  std::int64_t cells = 1000000, paths = -1;
  std::vector<const char*> operands;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--cells") == 0 && value) {
      cells = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--paths") == 0 && value) {
      paths = std::atoll(argv[++i]);
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fputs(kUsage, stderr);
      return 1;
    } else {
      operands.push_back(argv[i]);
    }
  }
  if (operands.size() != 3 || cells < 100 || cells > 100000000 || paths < -1) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (paths < 0) paths = cells * 3 / 10;

  const Library library = readLibrary(operands[0]);
  const double metres = decodeReal8(byteAt(library.units, 12));
  const double perNm = 1e-9 / metres;
  if (!(perNm >= 1) || std::fabs(perNm - std::round(perNm)) > 1e-6) {
    fail("the library's database unit does not divide 1 nm");
  }
  const Scale nm{static_cast<std::int32_t>(std::lround(perNm))};
  const Rows rows = findRows(library);

  // The tap pitch (about 28 um in a row, the rows offset by half of it) and, from a trial
  // placement, the sites a placed cell takes, so that the rows come out as a chip of 4:3, the shape
  // of the picture.
  const std::int32_t tapPitch = std::max(4, nm(28000) / rows.site);
  double sitesPerCell;
  {
    Placer trial(rows, 2000, tapPitch);
    Random random(0x7e57ULL);
    trial.place(random, 20000);
    sitesPerCell = 2000.0 * trial.rowCount() / static_cast<double>(trial.placed());
  }
  const double area = static_cast<double>(cells) * sitesPerCell * rows.site * rows.height;
  const std::int32_t sitesPerRow = std::max<std::int32_t>(
      2 * tapPitch, static_cast<std::int32_t>(std::sqrt(area * 4 / 3) / rows.site));
  Placer placer(rows, sitesPerRow, tapPitch);
  Random random(0xc41b5eedULL);
  placer.place(random, cells);
  const std::int32_t width = sitesPerRow * rows.site, height = placer.rowCount() * rows.height;

  std::FILE* file = std::fopen(operands[1], "wb");
  if (!file) fail(std::string("cannot write ") + operands[1]);
  std::int64_t srefs, arefs, routed, vias;
  {
    StreamWriter out(file);
    out.int16s(RecordType::Header, {600});
    out.int16s(RecordType::BgnLib, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
    out.text(RecordType::LibName, "synthetic_chip.db");
    out.raw(library.units);
    for (const Cell& c : library.cells) out.raw(c.records);
    out.int16s(RecordType::BgnStr, {2024, 1, 1, 0, 0, 0, 2024, 1, 1, 0, 0, 0});
    out.text(RecordType::StrName, kTopName);
    ChipWriter chip(out, library, rows);
    writeTaps(chip, placer, rows, sitesPerRow, tapPitch);
    for (const Placement& p : placer.placements()) {
      chip.placement(p, p.site * rows.site, p.row * rows.height);
    }
    std::vector<Tracks> tracks;
    for (const Metal& metal : kMetals) tracks.emplace_back(nm(metal.pitch), width, height);
    writePowerGrid(chip, tracks, width, height, rows.height, nm);
    writeRouting(chip, tracks, random, paths, nm);
    out.empty(RecordType::EndStr);
    out.empty(RecordType::EndLib);
    srefs = chip.srefs();
    arefs = chip.arefs();
    routed = chip.paths();
    vias = chip.boundaries();
  }
  if (std::fclose(file) != 0) fail(std::string("cannot write ") + operands[1]);
  writeConfig(operands[2], width / (1000.0 * nm.perNm), height / (1000.0 * nm.perNm));

  std::fprintf(stderr,
               "make_chip: %lld placed cells (%lld references, %lld arrays) of %zu structures "
               "in %d rows of %d sites, %.1f um by %.1f um; %lld paths, %lld vias\n",
               static_cast<long long>(placer.placed()), static_cast<long long>(srefs),
               static_cast<long long>(arefs), library.cells.size(), placer.rowCount(), sitesPerRow,
               width / (1000.0 * nm.perNm), height / (1000.0 * nm.perNm),
               static_cast<long long>(routed), static_cast<long long>(vias));
  std::printf("%s\n", kTopName);
  return 0;
}
