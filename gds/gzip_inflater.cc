// gzip data inflated piece by piece through zlib.
#include "gds/gzip_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

struct GzipInflater::Stream {
  z_stream z{};
  bool ready = false;
};

namespace {

// A window of 15 bits that reads the gzip wrapper.
constexpr int kGzipWindow = 15 + 16;
constexpr std::size_t kMostPerCall = UINT_MAX;

}  // namespace

GzipInflater::GzipInflater() : stream_(std::make_unique<Stream>()) {
  if (inflateInit2(&stream_->z, kGzipWindow) != Z_OK) throw std::bad_alloc();
  stream_->ready = true;
}

GzipInflater::~GzipInflater() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

void GzipInflater::give(std::span<const std::byte> input) {
  // zlib takes no const input, and never writes to it.
  stream_->z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(input.data()));
  stream_->z.avail_in = static_cast<uInt>(std::min(input.size(), kMostPerCall));
}

std::size_t GzipInflater::taken() const {
  return static_cast<std::size_t>(stream_->z.total_in);
}

GzipInflater::Step GzipInflater::inflate(std::span<std::byte> output, std::size_t& written) {
  written = 0;
  if (ended_) return Step::Ended;
  if (!error_.empty()) return Step::Failed;
  z_stream& z = stream_->z;
  while (written < output.size()) {
    if (z.avail_in == 0) return Step::NeedInput;
    z.next_out = reinterpret_cast<Bytef*>(output.data() + written);
    z.avail_out = static_cast<uInt>(std::min(output.size() - written, kMostPerCall));
    const uInt before = z.avail_out;
    const uInt given = z.avail_in;
    const int status = ::inflate(&z, Z_NO_FLUSH);
    written += before - z.avail_out;
    if (status == Z_STREAM_END) {
      atMemberEnd_ = true;
      // Another member may follow; anything else after the last one is not read, as gzip
      // ignores trailing bytes.
      if (z.avail_in >= 1 && *z.next_in != 0x1f) {
        ended_ = true;
        return Step::Ended;
      }
      if (inflateReset(&z) != Z_OK) {
        error_ = "the data cannot be inflated";
        return Step::Failed;
      }
      continue;
    }
    if (status == Z_OK || status == Z_BUF_ERROR) {
      if (z.avail_in != given) atMemberEnd_ = false;
      continue;
    }
    error_ = z.msg ? z.msg : "the data cannot be inflated";
    return Step::Failed;
  }
  return Step::OutputFull;
}
