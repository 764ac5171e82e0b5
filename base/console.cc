// Formatted output of the run's console.
#include "base/console.h"

#include <cstdarg>

// Formats messages straight onto the console's two streams, each method opening and closing its
// own argument list.
void Console::outf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}

void Console::errf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(err_, format, args);
  va_end(args);
}

// The quiet return comes before va_start, so no va_end is owed.
void Console::trace(const char* format, ...) {
  if (!verbose_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}
