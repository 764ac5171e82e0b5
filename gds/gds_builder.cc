// The GDS2 writer of tests and examples: big-endian fields, padded strings, eight-byte reals.
#include "gds/gds_builder.h"

#include <zlib.h>

#include <cmath>
#include <new>

namespace {

// The GDS2 data type byte of a record; the reader ignores it, a real file carries it.
enum DataType : std::uint8_t { kNoData = 0, kInt16 = 2, kInt32 = 3, kReal8 = 5, kAscii = 6 };

// Most significant byte first, whatever the host's order: 600 (0x0258) is appended as 02 58.
void put16(std::vector<std::byte>& out, std::uint16_t v) {
  out.push_back(std::byte(v >> 8));
  out.push_back(std::byte(v & 0xff));
}

void put32(std::vector<std::byte>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::byte((v >> shift) & 0xff));
}

}  // namespace

// Builds a sign bit, a seven-bit power of 16 with 64 added, and a 56-bit fraction in [1/16, 1).
// For -2.5, one division by 16 gives 0.15625 and exponent 65, so the bytes are C1 28 and six
// zeros. Zero, also negative zero, returns early as eight zero bytes, since scaling it up would
// never end.
std::array<std::byte, 8> encodeReal8(double value) {
  std::array<std::byte, 8> out{};
  if (value == 0) return out;
  const bool negative = value < 0;
  double m = std::fabs(value);
  int exponent = 64;
  while (m >= 1) {
    m /= 16;
    ++exponent;
  }
  // Small values move the other way: 0.001 becomes 0.016, then 0.256, and the exponent drops to
  // 62.
  while (m < 1.0 / 16) {
    m *= 16;
    --exponent;
  }
  // The scaled value is at least 2^52, where a double has no fractional bits left, so this step
  // loses no precision.
  auto fraction = static_cast<std::uint64_t>(std::llround(std::ldexp(m, 56)));
  if (fraction >> 56) {  // rounded up to 1.0
    fraction >>= 4;
    ++exponent;
  }
  out[0] = std::byte((negative ? 0x80 : 0) | exponent);
  for (std::size_t k = 1; k <= 7; ++k) out[k] = std::byte((fraction >> (8 * (7 - k))) & 0xff);
  return out;
}

GdsBuilder& GdsBuilder::record(RecordType type, std::span<const std::byte> payload) {
  return typed(type, payload.empty() ? kNoData : kInt16, payload);  // raw bytes as 16-bit values
}

// Every record with a computed length passes through here. The length counts its own two bytes and
// the two type bytes as well as the payload, so an empty ENDEL comes out as 00 04 11 00.
GdsBuilder& GdsBuilder::typed(RecordType type, std::uint8_t dataType,
                              std::span<const std::byte> payload) {
  put16(bytes_, static_cast<std::uint16_t>(payload.size() + 4));
  bytes_.push_back(std::byte(static_cast<std::uint8_t>(type)));
  bytes_.push_back(std::byte(dataType));
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return *this;
}

// The length is written unchecked and the data type byte is always 0, so a test can claim more or
// fewer bytes than follow.
GdsBuilder& GdsBuilder::rawRecord(std::uint16_t length, std::uint8_t type,
                                  std::span<const std::byte> payload) {
  put16(bytes_, length);
  bytes_.push_back(std::byte(type));
  bytes_.push_back(std::byte(0));
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return *this;
}

GdsBuilder& GdsBuilder::raw(std::initializer_list<int> bytes) {
  for (int b : bytes) bytes_.push_back(std::byte(b & 0xff));
  return *this;
}

// The cast keeps the low 16 bits, so both signed values and bit masks fit: -1 gives FF FF and a
// STRANS of 0x8000 gives 80 00.
GdsBuilder& GdsBuilder::int16s(RecordType type, std::initializer_list<int> values) {
  std::vector<std::byte> payload;
  for (int v : values) put16(payload, static_cast<std::uint16_t>(v));
  return typed(type, kInt16, payload);
}

GdsBuilder& GdsBuilder::int32s(RecordType type, std::initializer_list<std::int32_t> values) {
  std::vector<std::byte> payload;
  for (std::int32_t v : values) put32(payload, static_cast<std::uint32_t>(v));
  return typed(type, kInt32, payload);
}

GdsBuilder& GdsBuilder::reals(RecordType type, std::initializer_list<double> values) {
  std::vector<std::byte> payload;
  for (double v : values) {
    const auto real = encodeReal8(v);
    payload.insert(payload.end(), real.begin(), real.end());
  }
  return typed(type, kReal8, payload);
}

// The pad byte is counted in the record length: "lib" takes four payload bytes and a length of 8.
GdsBuilder& GdsBuilder::text(RecordType type, std::string_view text) {
  std::vector<std::byte> payload;
  for (char c : text) payload.push_back(std::byte(static_cast<unsigned char>(c)));
  if (payload.size() % 2 != 0) payload.push_back(std::byte(0));
  return typed(type, kAscii, payload);
}

GdsBuilder& GdsBuilder::points(std::initializer_list<Xy> xy) {
  // The named vector selects the other overload; passing the list on would call this one again.
  return points(std::vector<Xy>(xy));
}

GdsBuilder& GdsBuilder::points(const std::vector<Xy>& xy) {
  std::vector<std::byte> payload;
  for (const auto& [x, y] : xy) {
    put32(payload, static_cast<std::uint32_t>(x));
    put32(payload, static_cast<std::uint32_t>(y));
  }
  return typed(RecordType::Xy, kInt32, payload);
}

// The dates are constants, so equal calls give equal bytes. UNITS has to precede the elements,
// because the reader scales widths by the unit it has already read.
GdsBuilder& GdsBuilder::library(double userUnit, double metresPerDbUnit) {
  int16s(RecordType::Header, {600});
  int16s(RecordType::BgnLib, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
  text(RecordType::LibName, "lib");
  return reals(RecordType::Units, {userUnit, metresPerDbUnit});
}

GdsBuilder& GdsBuilder::structure(std::string_view name) {
  int16s(RecordType::BgnStr, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
  return text(RecordType::StrName, name);
}

GdsBuilder& GdsBuilder::endStructure() {
  return record(RecordType::EndStr);
}
GdsBuilder& GdsBuilder::endLibrary() {
  return record(RecordType::EndLib);
}

// The reader stores an element when it meets XY, from the attributes read by then, so layer and
// datatype go first. The points are written as given; the caller repeats the first one to close
// the outline.
GdsBuilder& GdsBuilder::boundary(int layer, int datatype, const std::vector<Xy>& xy) {
  record(RecordType::Boundary);
  int16s(RecordType::Layer, {layer});
  int16s(RecordType::Datatype, {datatype});
  points(xy);
  return record(RecordType::EndEl);
}

GdsBuilder& GdsBuilder::path(int layer, int datatype, std::int32_t width, const std::vector<Xy>& xy,
                             std::optional<int> pathType) {
  record(RecordType::Path);
  int16s(RecordType::Layer, {layer});
  int16s(RecordType::Datatype, {datatype});
  // Without a value no PATHTYPE record is written at all, while an explicit 0 does write one.
  if (pathType) int16s(RecordType::PathType, {*pathType});
  int32s(RecordType::Width, {width});
  points(xy);
  return record(RecordType::EndEl);
}

GdsBuilder& GdsBuilder::placement(const Placement& placement) {
  if (placement.strans) int16s(RecordType::Strans, {*placement.strans});
  if (placement.mag) reals(RecordType::Mag, {*placement.mag});
  if (placement.angle) reals(RecordType::Angle, {*placement.angle});
  return *this;
}

GdsBuilder& GdsBuilder::sref(std::string_view name, Xy at, const Placement& placement) {
  record(RecordType::Sref);
  text(RecordType::Sname, name);
  // The parameter hides the member function of the same name, hence this->.
  this->placement(placement);
  points({at});
  return record(RecordType::EndEl);
}

GdsBuilder& GdsBuilder::aref(std::string_view name, int columns, int rows, Xy origin, Xy columnEnd,
                             Xy rowEnd, const Placement& placement) {
  record(RecordType::Aref);
  text(RecordType::Sname, name);
  this->placement(placement);
  // Columns come before rows, and the three points below follow the same order: origin, column
  // end, row end.
  int16s(RecordType::ColRow, {columns, rows});
  points({origin, columnEnd, rowEnd});
  return record(RecordType::EndEl);
}

GdsBuilder& GdsBuilder::label(int layer, Xy at, std::string_view string, const Placement& placement,
                              std::optional<int> presentation) {
  record(RecordType::Text);
  int16s(RecordType::Layer, {layer});
  int16s(RecordType::TextType, {0});
  if (presentation) int16s(RecordType::Presentation, {*presentation});
  this->placement(placement);
  points({at});
  // STRING must follow XY: the reader sets a text only on a label it has already stored.
  text(RecordType::String, string);
  return record(RecordType::EndEl);
}

std::vector<Xy> rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

std::vector<std::byte> gzipCompressed(std::span<const std::byte> bytes) {
  z_stream z{};
  // A window of 15 bits with the gzip wrapper.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  // deflateBound needs the initialised stream. With this much room a single Z_FINISH call can
  // complete the whole member, so no output loop is needed.
  std::vector<std::byte> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // The status is checked only after deflateEnd, so the zlib state is released before the throw
  // too.
  if (status != Z_STREAM_END) throw std::bad_alloc();
  return out;
}
