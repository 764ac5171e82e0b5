// Structure and layer names made safe for scene identifiers.
#pragma once

#include <string>

// Replaces, in place, every byte that is not an ASCII letter or digit by '_'.
inline void sanitiseName(std::string& name) {
  for (char& c : name) {
    const bool letterOrDigit =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letterOrDigit) c = '_';
  }
}

inline std::string sanitisedName(std::string name) {
  sanitiseName(name);
  return name;
}
