// The run's console: standard output, standard error and the verbose trace.
#pragma once

#include <cstdio>
#include <string_view>

// Every message of a run goes through one Console, so that tests can capture both streams.
// It sits in base/ because every stage of a run, the settings readers included, reports
// through it.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err, bool verbose = false)
      : out_(out), err_(err), verbose_(verbose) {}

  bool verbose() const { return verbose_; }
  void setVerbose(bool on) { verbose_ = on; }

  void out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }
  void err(std::string_view text) { std::fwrite(text.data(), 1, text.size(), err_); }
  void outf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void errf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Printf-style output to standard output that appears only in verbose mode.
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void traceText(std::string_view text) {
    if (verbose_) out(text);
  }

  void flush() {
    std::fflush(out_);
    std::fflush(err_);
  }

  std::FILE* outStream() const { return out_; }
  std::FILE* errStream() const { return err_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool verbose_;
};
