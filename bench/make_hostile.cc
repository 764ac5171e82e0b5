// Writes one of the hostile streams of bench/hostile_streams.h:
//   make_hostile identical|chain|staircase|grid|ring|star SIZE out.gds
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/hostile_streams.h"

int main(int argc, char** argv) {
  HostileKind kind{};
  if (argc != 4 || !hostileKindOf(argv[1], kind)) {
    std::fprintf(stderr,
                 "usage: make_hostile identical|chain|staircase|grid|ring|star SIZE out.gds\n");
    return 2;
  }
  const GdsBuilder stream = hostileStream(kind, std::atoi(argv[2]));
  std::FILE* file = std::fopen(argv[3], "wb");
  // The tests run left to right, so a failed open skips the write and the close. The result of
  // fclose counts too, because stdio buffers the bytes and a full disk may show only when the last
  // of them are flushed.
  if (!file || std::fwrite(stream.bytes().data(), 1, stream.size(), file) != stream.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_hostile: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
