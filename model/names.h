// Structure and layer names made safe for scene identifiers.
#pragma once

#include <string>

// The bytes that may stand in a scene identifier as they are: ASCII letters and digits.
inline bool isIdentifierByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Replaces, in place, every byte that is not an ASCII letter or digit by '_'.
inline void sanitiseName(std::string& name) {
  for (char& c : name) {
    if (!isIdentifierByte(c)) c = '_';
  }
}

inline std::string sanitisedName(std::string name) {
  sanitiseName(name);
  return name;
}
