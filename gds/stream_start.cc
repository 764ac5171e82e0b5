// What an input is by its first bytes, and where a stream's records end by their lengths.
#include "gds/stream_start.h"

#include <algorithm>
#include <cstdint>

#include "gds/record_type.h"
#include "gds/stream_primitives.h"

namespace {

// Tells what an input is from its leading bytes, and finds from record headers alone where reading
// it can stop. The tests and the description keep nothing between calls. The framing scan
// remembers an offset and a finished flag, so it can be handed the growing input again and resumes
// at the first header not yet passed.
constexpr std::size_t kHeaderSize = 4;
// The bytes a message shows of an input.
constexpr std::size_t kShownText = 24;
constexpr std::size_t kShownHex = 8;

bool isText(std::byte b) {
  const unsigned c = std::to_integer<unsigned>(b);
  return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

// Four bytes are enough: the length is the one the record declares, so its payload need not have
// arrived.
bool startsWithHeader(std::span<const std::byte> bytes) {
  if (bytes.size() < kHeaderSize) return false;
  const std::size_t length = loadUint16(bytes.data());
  return std::to_integer<std::uint8_t>(bytes[2]) == static_cast<std::uint8_t>(RecordType::Header) &&
         length >= kHeaderSize + minimumPayload(RecordType::Header);
}

bool isGzip(std::span<const std::byte> bytes) {
  return bytes.size() >= 2 && bytes[0] == std::byte{0x1f} && bytes[1] == std::byte{0x8b};
}

std::string describeStart(std::span<const std::byte> bytes) {
  if (bytes.empty()) return "it is empty";
  const std::span<const std::byte> text = bytes.first(std::min(bytes.size(), kShownText));
  bool allText = true;
  for (const std::byte b : text) allText = allText && isText(b);
  std::string shown;
  if (allText) {
    shown = "it begins with \"";
    for (const std::byte b : text) {
      const char c = static_cast<char>(b);
      if (c == '\n') {
        shown += "\\n";
      } else if (c == '\r') {
        shown += "\\r";
      } else if (c == '\t') {
        shown += "\\t";
      } else {
        // Escaping the backslash too keeps a real backslash followed by n apart from the \n shown
        // for a line feed.
        if (c == '"' || c == '\\') shown += '\\';
        shown += c;
      }
    }
    shown += bytes.size() > text.size() ? "...\"" : "\"";
    return shown;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::span<const std::byte> first = bytes.first(std::min(bytes.size(), kShownHex));
  shown = "it begins with the bytes";
  std::string printable;
  for (const std::byte b : first) {
    const unsigned c = std::to_integer<unsigned>(b);
    shown += ' ';
    shown += kDigits[c >> 4];
    shown += kDigits[c & 15];
    printable += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
  }
  shown += ", \"" + printable + "\" as text";
  return shown;
}

bool RecordFraming::scan(std::span<const std::byte> bytes) {
  // A record is skipped by its length before its payload is there: with 100 bytes, a record at 90
  // of length 40 moves next_ to 130. The first size test then keeps the unsigned subtraction from
  // wrapping, and the scan goes on once 134 bytes are there.
  while (!done_ && next_ <= bytes.size() && bytes.size() - next_ >= kHeaderSize) {
    const std::byte* header = bytes.data() + next_;
    const std::size_t length = loadUint16(header);
    const std::uint8_t type = std::to_integer<std::uint8_t>(header[2]);
    // The order matters: a length under 4 would wrap in the subtraction, and minimumPayload is
    // asked only about known types.
    if (length < kHeaderSize || !isKnownRecordType(type) ||
        length - kHeaderSize < minimumPayload(static_cast<RecordType>(type))) {
      // The walk stops at this header and reads nothing of its payload.
      next_ += kHeaderSize;
      done_ = true;
      break;
    }
    // Until ENDLIB is there in full, next_ stays at its header and the next call tests it again.
    if (static_cast<RecordType>(type) == RecordType::EndLib) {
      // The walk reads ENDLIB whole; the rest of the input is never read.
      if (bytes.size() - next_ < length) break;
      next_ += length;
      done_ = true;
      break;
    }
    next_ += length;
  }
  return done_;
}
