// The GDS2 input, read whole into memory that can be given back as the reader moves on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  // Reads the file at `path`; false when it cannot be opened or read (a directory included).
  bool open(const std::string& path);
  std::span<const std::byte> bytes() const { return {data_, size_}; }
  // Gives back the memory of the first `prefix` bytes, which will not be read again.
  void release(std::size_t prefix);
  void close();
  // Whether `path` leads to the regular file held (the same device and inode), links followed.
  bool isFile(const std::string& path) const;

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::byte* mapping_ = nullptr;  // start of the part of the mapping still held
  std::size_t mappingSize_ = 0;
  std::vector<std::byte> buffer_;  // for inputs that are not regular files
  bool regular_ = false;           // the input was a regular file, with this device and inode
  dev_t device_ = 0;
  ino_t inode_ = 0;
};
