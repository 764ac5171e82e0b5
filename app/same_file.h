// Whether two paths name one file, which a run must never write over what it reads.
#pragma once

#include <string>

// Whether `a` and `b` lead to the same existing file (the same device and inode), links
// followed. False when either does not exist.
bool isSameFile(const std::string& a, const std::string& b);

// Whether `a` and `b` name one place: the same existing file, or paths that lead to the same
// place once made canonical (also when the file is not there yet).
bool samePlace(const std::string& a, const std::string& b);
