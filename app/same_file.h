// Whether two paths name one file, which a run must never write over what it reads.
#pragma once

#include <string>

// Whether `a` and `b` lead to the same existing file (the same device and inode), links
// followed. False when either does not exist.
bool isSameFile(const std::string& a, const std::string& b);
