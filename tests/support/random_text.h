// Pseudo-random settings text for robustness tests: keyword fragments mixed with any bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The same sequence of texts for the same seed, on every platform.
class RandomText {
 public:
  RandomText(std::vector<std::string> parts, std::uint32_t seed)
      : parts_(std::move(parts)), state_(seed) {}

  // Up to 400 pieces, a third of them single bytes of any value; every tenth text ends in a
  // line far longer than a line buffer, made of `filler`.
  std::string next(char filler) {
    std::string text;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        text += static_cast<char>(random() & 0xff);
      } else {
        text += parts_[random() % parts_.size()];
      }
    }
    if (count_++ % 10 == 0) text += std::string(3000, filler);
    return text;
  }

 private:
  std::uint32_t random() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

  std::vector<std::string> parts_;
  std::uint32_t state_;
  int count_ = 0;
};
