// The GDS2 input, read whole into memory that can be given back as the reader moves on; gzip
// data is inflated as it is read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // Reads the file at `path`, inflating it when it is gzip data (whatever its name); false
  // when it cannot be opened or read (a directory included). A regular file is read whole; a
  // pipe or a device is read in pieces up to where its stream ends (ENDLIB, or the first
  // record the reader stops at), or only its first piece when that does not begin a stream.
  bool open(const std::string& path);
  // The stream: the file's bytes, or those inflated from it.
  std::span<const std::byte> bytes() const { return {data_, size_}; }
  // Why what was read is no stream to read, completing a sentence that begins with the
  // input's name: "is not a GDS2 stream (it begins with ...)". None for a stream, even one
  // that is cut short or damaged further on: the reader says what it finds there.
  const std::optional<std::string>& refusal() const { return refusal_; }
  // Gives back the memory of the first `prefix` bytes, which will not be read again.
  void release(std::size_t prefix);
  void close();
  // Whether `path` leads to the regular file held (the same device and inode), links followed.
  bool isFile(const std::string& path) const;

 private:
  bool readWhole(int fd, std::size_t size);
  bool readPieces(int fd, bool gzip);
  // Room for `free` more bytes after the stream read so far.
  void reserve(std::size_t free);

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::byte* mapping_ = nullptr;  // start of the part of the mapping still held
  std::size_t mappingSize_ = 0;
  std::optional<std::string> refusal_;
  bool regular_ = false;  // the input was a regular file, with this device and inode
  dev_t device_ = 0;
  ino_t inode_ = 0;
};
