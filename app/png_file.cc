// PNG pictures through libpng: read whole, checked row by row, written beside and renamed.
#include "app/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/scene_file.h"

// libpng reports errors by longjmp to the setjmp of the function that called it. The functions
// here that call setjmp own no object with a destructor between the setjmp and the libpng
// calls: what must outlive an error is declared by their callers, so that the jump skips no
// destructor.

namespace {

constexpr std::size_t kSignatureBytes = 8;

// What the reading callbacks learn beside libpng's own message.
struct ReadState {
  std::FILE* file = nullptr;
  bool truncated = false;
  int readErrno = 0;
  char message[200] = {};
};

void readBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  const std::size_t got = std::fread(data, 1, length, state->file);
  if (got == length) return;
  if (std::ferror(state->file)) {
    state->readErrno = errno;
  } else {
    state->truncated = true;
  }
  png_error(png, "read failed");
}

void failed(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

// The reason of a failed read as the error text after the file's name.
std::string readProblem(const ReadState& state) {
  if (state.readErrno != 0) return std::string("cannot be read: ") + std::strerror(state.readErrno);
  if (state.truncated) return "ends before its picture does";
  return std::string("is damaged: ") + state.message;
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Where a read delivers its rows: all into `picture`, or each over one row buffer when only
// checked.
struct RowTarget {
  PngPicture* picture = nullptr;        // the whole picture, when read
  std::vector<std::uint8_t>* scratch;   // one row, when only checked
  std::vector<png_bytep>* rows;         // the row pointers for a whole read
  std::uint32_t rowLimit = UINT32_MAX;  // the rows read, from the top (a picture read whole)
};

// Decodes the opened PNG: its header into `picture`'s size and format, then its rows into
// `target`. False on any error, which `state` describes.
bool decode(ReadStructs& structs, ReadState& state, PngPicture& picture, RowTarget& target) {
  if (setjmp(png_jmpbuf(structs.png))) return false;
  png_set_read_fn(structs.png, &state, readBytes);
  png_read_info(structs.png, structs.info);
  png_set_expand(structs.png);  // palette to RGB, low bit depths to 8, transparency to alpha
  const int passes = png_set_interlace_handling(structs.png);
  png_read_update_info(structs.png, structs.info);
  picture.width = png_get_image_width(structs.png, structs.info);
  picture.height = png_get_image_height(structs.png, structs.info);
  picture.channels = png_get_channels(structs.png, structs.info);
  picture.bitDepth = png_get_bit_depth(structs.png, structs.info);
  const std::size_t rowBytes = png_get_rowbytes(structs.png, structs.info);
  if (target.picture) {
    target.picture->pixels.resize(rowBytes * picture.height);
    target.rows->resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      (*target.rows)[y] = target.picture->pixels.data() + std::size_t{y} * rowBytes;
    }
    if (target.rowLimit < picture.height && passes == 1) {
      // The rows above the limit only: the rest stays zero, and the end unread.
      for (std::uint32_t y = 0; y < target.rowLimit; ++y) {
        png_read_row(structs.png, (*target.rows)[y], nullptr);
      }
      return true;
    }
    png_read_image(structs.png, target.rows->data());
  } else {
    // Only checked: interlaced pictures need the whole picture between passes, which a
    // check does without (their rows are decoded, their pixels not kept).
    target.scratch->resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < picture.height; ++y) {
        png_read_row(structs.png, target.scratch->data(), nullptr);
      }
    }
  }
  png_read_end(structs.png, nullptr);
  return true;
}

// Opens and decodes `path`; the error after the file's name when it fails.
std::string readInto(const std::string& path, PngPicture& picture, RowTarget& target) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) return std::string("cannot be read: ") + std::strerror(errno);
  png_byte signature[kSignatureBytes];
  const std::size_t got = std::fread(signature, 1, kSignatureBytes, file.get());
  if (got < kSignatureBytes && std::ferror(file.get())) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (got < kSignatureBytes || png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    return "is not a PNG picture";
  }
  ReadState state;
  state.file = file.get();
  ReadStructs structs;
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, failed, warned);
  if (!structs.png) throw std::bad_alloc();
  structs.info = png_create_info_struct(structs.png);
  if (!structs.info) throw std::bad_alloc();
  png_set_sig_bytes(structs.png, static_cast<int>(kSignatureBytes));
  // The picture's own size is checked by the callers; libpng's default limit of a million
  // pixels a side holds.
  if (!decode(structs, state, picture, target)) {
    if (std::strstr(state.message, "memory") != nullptr && !state.truncated) {
      throw std::bad_alloc();
    }
    return readProblem(state);
  }
  return {};
}

struct WriteState {
  std::FILE* file = nullptr;
  int writeErrno = 0;
  char message[200] = {};
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, state->file) != length) {
    state->writeErrno = errno;
    png_error(png, "write failed");
  }
}

void flushBytes(png_structp png) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  if (std::fflush(state->file) != 0) {
    state->writeErrno = errno;
    png_error(png, "write failed");
  }
}

void writeFailed(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int colourType(int channels) {
  switch (channels) {
    case 1:
      return PNG_COLOR_TYPE_GRAY;
    case 2:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 4:
      return PNG_COLOR_TYPE_RGBA;
    default:
      return PNG_COLOR_TYPE_RGB;
  }
}

bool encode(WriteStructs& structs, WriteState& state, const PngPicture& picture) {
  if (setjmp(png_jmpbuf(structs.png))) return false;
  png_set_write_fn(structs.png, &state, writeBytes, flushBytes);
  png_set_IHDR(structs.png, structs.info, picture.width, picture.height, picture.bitDepth,
               colourType(picture.channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(structs.png, structs.info);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    png_write_row(structs.png, picture.row(y).data());
  }
  png_write_end(structs.png, nullptr);
  return true;
}

}  // namespace

std::uint16_t PngPicture::sample(std::uint32_t x, std::uint32_t y, int channel) const {
  const std::size_t bytes = static_cast<std::size_t>(bitDepth / 8);
  const std::uint8_t* at = row(y).data() + (std::size_t{x} * static_cast<std::size_t>(channels) +
                                            static_cast<std::size_t>(channel)) *
                                               bytes;
  return bytes == 2 ? static_cast<std::uint16_t>(at[0] << 8 | at[1]) : at[0];
}

PngRead readPng(const std::string& path) {
  PngRead result;
  std::vector<png_bytep> rows;
  RowTarget target{&result.picture, nullptr, &rows};
  result.error = readInto(path, result.picture, target);
  if (!result.ok()) result.picture = PngPicture{};
  return result;
}

PngRead readPngRows(const std::string& path, std::uint32_t rows) {
  PngRead result;
  std::vector<png_bytep> pointers;
  RowTarget target{&result.picture, nullptr, &pointers, rows};
  result.error = readInto(path, result.picture, target);
  if (!result.ok()) result.picture = PngPicture{};
  return result;
}

std::optional<std::string> wholePngProblem(const std::string& path, std::uint32_t width,
                                           std::uint32_t height) {
  PngPicture header;
  std::vector<std::uint8_t> scratch;
  RowTarget target{nullptr, &scratch, nullptr};
  std::string problem = readInto(path, header, target);
  if (!problem.empty()) return problem;
  if (header.width != width || header.height != height) {
    return "is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
           " pixels, not " + std::to_string(width) + " x " + std::to_string(height);
  }
  return std::nullopt;
}

std::optional<std::string> writePng(const std::string& path, const PngPicture& picture) {
  const auto failure = [&path](int number) {
    return "Error: Unable to write \"" + path + "\": " + std::strerror(number) + ".";
  };
  if (picture.channels < 1 || picture.channels > 4 ||
      (picture.bitDepth != 8 && picture.bitDepth != 16) || picture.width == 0 ||
      picture.height == 0 || picture.pixels.size() < picture.rowBytes() * picture.height) {
    return "Error: Unable to write \"" + path + "\": the picture is not a whole " +
           std::to_string(picture.width) + " x " + std::to_string(picture.height) + " picture.";
  }
  SceneFile file;
  WriteState state;
  state.file = file.open(path);
  if (!state.file) return failure(file.error());
  WriteStructs structs;
  structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, writeFailed, warned);
  if (!structs.png) throw std::bad_alloc();
  structs.info = png_create_info_struct(structs.png);
  if (!structs.info) throw std::bad_alloc();
  const bool encoded = encode(structs, state, picture);
  const int closed = std::fclose(state.file);
  const int closeErrno = errno;
  if (!encoded) {
    file.discard();
    if (state.writeErrno != 0) return failure(state.writeErrno);
    return "Error: Unable to write \"" + path + "\": " + state.message + ".";
  }
  if (closed != 0) {
    file.discard();
    return failure(closeErrno);
  }
  if (!file.keep()) return failure(file.error());
  return std::nullopt;
}
