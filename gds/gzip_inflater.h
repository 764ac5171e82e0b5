// gzip data inflated piece by piece through zlib, as it arrives.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

class GzipInflater {
 public:
  enum class Step {
    NeedInput,   // the input given is used up
    OutputFull,  // the output given is full; more remains to inflate
    Ended,       // the gzip data ended (the last member, or bytes that are no member follow)
    Failed,      // the data is damaged: error() says how
  };

  GzipInflater();
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // The compressed bytes to inflate next; they must stay in place until NeedInput.
  void give(std::span<const std::byte> input);
  // Inflates into `output`; `written` is set to the bytes it filled. Members that follow one
  // another are inflated as one, as gzip does.
  Step inflate(std::span<std::byte> output, std::size_t& written);
  // Whether the data ended where a member ends (else it was cut short).
  bool atMemberEnd() const { return atMemberEnd_; }
  // The compressed bytes taken so far.
  std::size_t taken() const;
  // zlib's reason for a failure.
  const std::string& error() const { return error_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  bool atMemberEnd_ = false;
  bool ended_ = false;
  std::string error_;
};
