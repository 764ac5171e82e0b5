// The GDS2 input, read whole into memory that can be given back as the reader moves on.
#include "app/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "gds/gzip_inflater.h"
#include "gds/stream_start.h"

namespace {

// The pieces a pipe, a device or gzip data is read in.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Reads until `size` bytes are in or the file ends; the number read, or -1 on an error.
long long readFully(int fd, std::byte* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd, into + done, size - done);
    // A signal that arrives before any byte is read is no failure, so the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

// One read: what the file has now, at most `size` bytes; 0 at its end, -1 on an error.
long long readSome(int fd, std::byte* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::byte* mapAnonymous(std::size_t size) {
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::byte*>(mapped);
}

}  // namespace

bool InputFile::open(const std::string& path) {
  close();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;

  bool read = false;
  if (S_ISREG(info.st_mode)) {
    regular_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    std::byte magic[2];
    const bool gzip = ::pread(fd.get(), magic, sizeof magic, 0) == sizeof magic && isGzip(magic);
    read = gzip ? readPieces(fd.get(), true)
                : readWhole(fd.get(), static_cast<std::size_t>(info.st_size));
  } else {
    read = readPieces(fd.get(), false);
  }
  if (!read) {
    close();
    return false;
  }
  return true;
}

bool InputFile::readWhole(int fd, std::size_t size) {
  if (size > 0) {
    mapping_ = mapAnonymous(size);
    mappingSize_ = size;
    const long long got = readFully(fd, mapping_, size);
    if (got < 0) return false;
    data_ = mapping_;
    size_ = static_cast<std::size_t>(got);  // a file that shrank meanwhile ends early
  }
  if (!startsWithHeader(bytes()))
    refusal_ = "is not a GDS2 stream (" + describeStart(bytes()) + ")";
  return true;
}

void InputFile::reserve(std::size_t free) {
  if (mappingSize_ - size_ >= free) return;
  const std::size_t wanted = std::max({size_ + free, 2 * mappingSize_, 4 * kPiece});
  if (!mapping_) {
    mapping_ = mapAnonymous(wanted);
  } else {
    void* moved = ::mremap(mapping_, mappingSize_, wanted, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<std::byte*>(moved);
  }
  mappingSize_ = wanted;
  data_ = mapping_;
}

// A pipe, a device or gzip data: pieces read, and inflated when they are gzip data, until the
// stream's records end, the input ends or the bytes turn out to be no stream.
bool InputFile::readPieces(int fd, bool gzip) {
  std::vector<std::byte> piece(kPiece);
  std::optional<GzipInflater> inflater;
  if (gzip) inflater.emplace();
  bool decided = gzip;   // whether the input is known to be gzip data or not
  std::size_t held = 0;  // bytes read before that was known
  RecordFraming framing;
  // Whether enough is read: the stream's end is found, or the bytes begin no stream.
  const auto enough = [&] {
    if (size_ >= 4 && !startsWithHeader(bytes())) return true;
    if (!framing.scan(bytes())) return false;
    size_ = framing.end();
    return true;
  };
  bool finished = false;
  while (!finished) {
    const long long got = readSome(fd, piece.data() + held, piece.size() - held);
    if (got < 0) return false;
    held += static_cast<std::size_t>(got);
    finished = got == 0;
    if (!decided) {
      if (held < 2 && !finished) continue;
      decided = true;
      if (isGzip(std::span(piece).first(held))) inflater.emplace();
    }
    const std::span<const std::byte> input(piece.data(), held);
    held = 0;
    if (!inflater) {
      reserve(input.size());
      if (!input.empty()) std::memcpy(mapping_ + size_, input.data(), input.size());
      size_ += input.size();
      if (enough()) break;
      continue;
    }
    inflater->give(input);
    for (;;) {
      reserve(kPiece);
      std::size_t written = 0;
      const GzipInflater::Step step =
          inflater->inflate(std::span(mapping_ + size_, mappingSize_ - size_), written);
      size_ += written;
      if (enough()) {
        finished = true;
        break;
      }
      if (step == GzipInflater::Step::NeedInput) break;
      if (step == GzipInflater::Step::OutputFull) continue;
      if (step == GzipInflater::Step::Failed) {
        refusal_ = "cannot be inflated: " + inflater->error() + " in its gzip data, near byte " +
                   std::to_string(inflater->taken());
        return true;
      }
      finished = true;  // Ended: the last member is read
      break;
    }
  }
  if (size_ < 4 || !startsWithHeader(bytes())) {
    refusal_ = std::string("is not a GDS2 stream (") + (inflater ? "inflated from gzip, " : "") +
               describeStart(bytes()) + ")";
  }
  return true;
}

// Unmaps the whole pages in front of the prefix. With pages of 4096 bytes, a prefix of 10000 gives
// back 8192, and a later prefix of 20000 gives back the next 8192. data_ keeps its old value, so
// bytes() still starts at the original address, and the caller must not touch the released part.
void InputFile::release(std::size_t prefix) {
  if (!mapping_) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::byte* end = data_ + (prefix < size_ ? prefix : size_);
  std::size_t releasable = static_cast<std::size_t>(end - mapping_) / page * page;
  // A prefix shorter than what is already released makes the difference wrap to a huge number,
  // which the second test rejects. A release that would take the whole mapping is left to close().
  if (releasable == 0 || releasable >= mappingSize_) return;
  ::munmap(mapping_, releasable);
  mapping_ += releasable;
  mappingSize_ -= releasable;
}

bool InputFile::isFile(const std::string& path) const {
  struct stat info;
  return regular_ && ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ &&
         info.st_ino == inode_;
}

void InputFile::close() {
  if (mapping_) ::munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
  mappingSize_ = 0;
  data_ = nullptr;
  size_ = 0;
  regular_ = false;
  refusal_.reset();
}
