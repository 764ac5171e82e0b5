// Reading a settings file whole into memory.
#include "settings/text_file.h"

#include <cstdio>
#include <memory>

std::optional<std::string> readTextFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  std::string contents;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) contents.append(chunk, got);
  // A directory opens on some systems and fails on the first read.
  if (std::ferror(file.get())) return std::nullopt;
  return contents;
}
