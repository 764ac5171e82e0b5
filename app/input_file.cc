// The GDS2 input, read whole into memory that can be given back as the reader moves on.
#include "app/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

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

}  // namespace

bool InputFile::open(const std::string& path) {
  close();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat info;
  // A directory can be opened read-only, so it has to be turned away here.
  if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;

  if (S_ISREG(info.st_mode)) {
    regular_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    std::size_t size = static_cast<std::size_t>(info.st_size);
    // An empty file counts as opened, with no bytes. It must return before mmap, which refuses a
    // length of zero.
    if (size == 0) return true;
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<std::byte*>(mapped);
    mappingSize_ = size;
    long long got = readFully(fd.get(), mapping_, size);
    if (got < 0) {
      close();
      return false;
    }
    data_ = mapping_;
    size_ = static_cast<std::size_t>(got);  // a file that shrank meanwhile ends early
    return true;
  }

  // A pipe or a device: read in pieces until it ends.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (;;) {
    std::size_t before = buffer_.size();
    buffer_.resize(before + kPiece);
    long long got = readFully(fd.get(), buffer_.data() + before, kPiece);
    if (got < 0) {
      close();
      return false;
    }
    buffer_.resize(before + static_cast<std::size_t>(got));
    // readFully comes back short only at the end of the input, so a piece that is not full is the
    // last one.
    if (static_cast<std::size_t>(got) < kPiece) break;
  }
  data_ = buffer_.data();
  size_ = buffer_.size();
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
  buffer_.clear();
  buffer_.shrink_to_fit();
  data_ = nullptr;
  size_ = 0;
  regular_ = false;
}
