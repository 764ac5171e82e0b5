// What an input is by its first bytes (a GDS2 stream, gzip data, anything else) and where a
// stream's records end as its bytes arrive.
#pragma once

#include <cstddef>
#include <span>
#include <string>

// Whether `bytes` begin with a HEADER record, as every GDS2 stream does.
bool startsWithHeader(std::span<const std::byte> bytes);

// Whether `bytes` begin with the two magic bytes of gzip data.
bool isGzip(std::span<const std::byte> bytes);

// The first bytes of `bytes` for a message: quoted as text when they are text, else in hex
// followed by their printable characters; "it is empty" for none. Completes "it begins with".
std::string describeStart(std::span<const std::byte> bytes);

// Where the walk of a stream read in pieces will stop, found from the record lengths alone:
// after ENDLIB, or at the header of a record too short for its type or of a type the walk does
// not know. A reader of a pipe or a device stops there and reads no more.
class RecordFraming {
 public:
  // Goes on through `bytes`, the stream so far: each call passes the same start and at least as
  // many bytes as the last. True once the end is found.
  bool scan(std::span<const std::byte> bytes);
  // The bytes the walk reads, the end found; meaningful once scan() has returned true.
  std::size_t end() const { return next_; }

 private:
  std::size_t next_ = 0;  // the offset of the next record's header
  bool done_ = false;
};
