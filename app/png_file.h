// PNG pictures read whole or checked, and written, through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A picture in memory: rows top to bottom, each `rowBytes()` long, samples as PNG stores them
// (16-bit samples big-endian). Channels: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
struct PngPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 3;
  int bitDepth = 8;  // 8 or 16
  std::vector<std::uint8_t> pixels;

  std::size_t rowBytes() const {
    return std::size_t{width} * static_cast<std::size_t>(channels * bitDepth / 8);
  }
  std::span<std::uint8_t> row(std::uint32_t y) {
    return {pixels.data() + std::size_t{y} * rowBytes(), rowBytes()};
  }
  std::span<const std::uint8_t> row(std::uint32_t y) const {
    return {pixels.data() + std::size_t{y} * rowBytes(), rowBytes()};
  }
  // Sample `channel` of pixel (x, y), 0 to 255 or 0 to 65535.
  std::uint16_t sample(std::uint32_t x, std::uint32_t y, int channel) const;
};

// The picture read, or why not (`error` then says what, as "is not a PNG picture").
struct PngRead {
  PngPicture picture;
  std::string error;  // empty when read
  bool ok() const { return error.empty(); }
};

// Reads the PNG at `path` whole. Palettes become RGB, transparency an alpha channel and
// samples of fewer than 8 bits 8 bits; 16-bit samples stay 16 bits. The error reads after
// the file's name: "is not a PNG picture", "ends before its picture does", "cannot be
// read: <reason>", "is damaged: <libpng's reason>".
PngRead readPng(const std::string& path);

// The same for the first `rows` rows only (all of them when the picture has fewer, or is
// interlaced): the picture has its full size, the rows below left zero and not decoded, and
// what follows them is not checked. For a band of a bigger picture, which needs its own rows.
PngRead readPngRows(const std::string& path, std::uint32_t rows);

// None when the file at `path` is a whole PNG picture of `width` x `height` (every row and
// the end decoded, a row at a time), else why not, as readPng says it or "is 640 x 480
// pixels, not 1280 x 720".
std::optional<std::string> wholePngProblem(const std::string& path, std::uint32_t width,
                                           std::uint32_t height);

// Writes `picture` (1 to 4 channels, 8 or 16 bits) to `path`: to a new file beside it, renamed
// over it once complete, so that a failure leaves what was at `path`. None when written, else
// the error line naming `path` and the system's reason.
std::optional<std::string> writePng(const std::string& path, const PngPicture& picture);
