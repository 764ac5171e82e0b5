// A small GDS2 writer for tests and examples: records, whole elements, broken records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gds/record_type.h"

// The eight-byte GDS2 real nearest to `value`.
std::array<std::byte, 8> encodeReal8(double value);

// The optional attributes of a reference, array or text.
// The optional attributes of a reference, array or text: Placement().withStrans(0x8000).
struct Placement {
  std::optional<std::uint16_t> strans;
  std::optional<double> mag;
  std::optional<double> angle;

  Placement withStrans(std::uint16_t v) const { return with(&Placement::strans, v); }
  Placement withMag(double v) const { return with(&Placement::mag, v); }
  Placement withAngle(double v) const { return with(&Placement::angle, v); }

 private:
  template <class T, class V>
  Placement with(std::optional<T> Placement::*field, V v) const {
    Placement copy = *this;
    copy.*field = v;
    return copy;
  }
};

using Xy = std::pair<std::int32_t, std::int32_t>;

class GdsBuilder {
 public:
  // A record whose length field is right for `payload`; the typed writers below also set the
  // GDS2 data type byte, which the reader ignores.
  GdsBuilder& record(RecordType type, std::span<const std::byte> payload = {});
  // A record whose length field says `length`, whatever `payload` holds; a type byte of any
  // value. For broken streams.
  GdsBuilder& rawRecord(std::uint16_t length, std::uint8_t type,
                        std::span<const std::byte> payload = {});
  // Bytes appended as they are.
  GdsBuilder& raw(std::initializer_list<int> bytes);

  GdsBuilder& int16s(RecordType type, std::initializer_list<int> values);
  GdsBuilder& int32s(RecordType type, std::initializer_list<std::int32_t> values);
  GdsBuilder& reals(RecordType type, std::initializer_list<double> values);
  // A string record, padded with one NUL to an even length.
  GdsBuilder& text(RecordType type, std::string_view text);
  GdsBuilder& points(std::initializer_list<Xy> xy);
  GdsBuilder& points(const std::vector<Xy>& xy);

  // HEADER 600, BGNLIB, LIBNAME "lib", UNITS.
  GdsBuilder& library(double userUnit = 0.001, double metresPerDbUnit = 1e-9);
  GdsBuilder& structure(std::string_view name);  // BGNSTR, STRNAME
  GdsBuilder& endStructure();
  GdsBuilder& endLibrary();

  GdsBuilder& boundary(int layer, int datatype, const std::vector<Xy>& xy);
  GdsBuilder& path(int layer, int datatype, std::int32_t width, const std::vector<Xy>& xy,
                   std::optional<int> pathType = std::nullopt);
  GdsBuilder& sref(std::string_view name, Xy at, const Placement& placement = {});
  GdsBuilder& aref(std::string_view name, int columns, int rows, Xy origin, Xy columnEnd, Xy rowEnd,
                   const Placement& placement = {});
  GdsBuilder& label(int layer, Xy at, std::string_view text, const Placement& placement = {},
                    std::optional<int> presentation = std::nullopt);

  const std::vector<std::byte>& bytes() const { return bytes_; }
  std::span<const std::byte> span() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  GdsBuilder& typed(RecordType type, std::uint8_t dataType, std::span<const std::byte> payload);
  GdsBuilder& placement(const Placement& placement);

  std::vector<std::byte> bytes_;
};

// A rectangle as GDS2 writes it: five points, the last repeating the first.
std::vector<Xy> rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// `bytes` as gzip data of one member, as gzip writes a file: what the flows' tools hand over
// as design.gds.gz.
std::vector<std::byte> gzipCompressed(std::span<const std::byte> bytes);
