// A Console whose two streams are captured in memory, for comparing messages whole.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/console.h"

// Stands in for a Console wherever one is expected and collects its two streams in memory buffers
// that out() and err() copy into strings.
class CapturedConsole {
 public:
  explicit CapturedConsole(bool verbose = false)
      : outFile_(open_memstream(&outBuf_, &outSize_)),
        errFile_(open_memstream(&errBuf_, &errSize_)),
        console_(outFile_, errFile_, verbose) {}
  ~CapturedConsole() {
    // Closing comes before freeing, because the stream still writes to its buffer until then.
    std::fclose(outFile_);
    std::fclose(errFile_);
    std::free(outBuf_);
    std::free(errBuf_);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  Console& console() { return console_; }
  operator Console&() { return console_; }

  std::string out() {
    // The buffer pointer and size are only up to date after a flush.
    std::fflush(outFile_);
    return std::string(outBuf_, outSize_);
  }
  std::string err() {
    std::fflush(errFile_);
    return std::string(errBuf_, errSize_);
  }

 private:
  char* outBuf_ = nullptr;
  std::size_t outSize_ = 0;
  char* errBuf_ = nullptr;
  std::size_t errSize_ = 0;
  std::FILE* outFile_;
  std::FILE* errFile_;
  Console console_;
};
