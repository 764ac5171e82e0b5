// Reading a settings file whole into memory.
#pragma once

#include <optional>
#include <string>

// The bytes of the file at `path`, read as they are (no line-end translation); none when it
// cannot be opened or read, a directory included.
std::optional<std::string> readTextFile(const std::string& path);
