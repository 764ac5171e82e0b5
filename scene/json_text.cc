// JSON strings, escaped for a file or for a script element, and JSON numbers.
#include "scene/json_text.h"

#include "scene/number_format.h"

// Appends JSON text to a caller's string. Strings are escaped byte by byte, so what is written is
// printable ASCII alone; numbers take their digits from formatShortest.
void appendJsonString(std::string& out, std::string_view text, JsonPlace place) {
  const bool inScript = place == JsonPlace::Script;
  out.push_back('"');
  char previous = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (inScript && c == '/' && previous == '<') {
      // JSON reads "\/" as a plain slash, so the value is unchanged.
      out += "\\/";
    } else if (byte < 0x20 || byte >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      // The high four bits, then the low: byte 0xe9 ends in "e9".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
    previous = c;
  }
  out.push_back('"');
}

void appendNumber(std::string& out, double value) {
  char text[kMaxShortestText];
  out.append(text, formatShortest(text, value));
}
