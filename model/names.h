// Structure names as the model keeps them: ASCII letters and digits, '_' for every other byte.
#pragma once

#include <string>

// The bytes a stored name keeps as they are: ASCII letters and digits.
inline bool isPlainNameByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Replaces, in place, every byte that is not an ASCII letter or digit by '_'.
inline void sanitiseName(std::string& name) {
  for (char& c : name) {
    if (!isPlainNameByte(c)) c = '_';
  }
}

inline std::string sanitisedName(std::string name) {
  sanitiseName(name);
  return name;
}
