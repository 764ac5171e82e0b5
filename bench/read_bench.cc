// Reads a GDS2 stream from a mapped file and reports the read throughput and peak memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>

#include "base/console.h"
#include "gds/stream_reader.h"
#include "model/cell_library.h"
#include "settings/layer_table.h"

namespace {

// The kernel keeps this as a high-water mark that never falls, so a later reading includes
// whatever an earlier phase reached.
double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;  // ru_maxrss is in KiB
}

// The bytes the stored elements and their vertices take, without the slack of their blocks.
double modelMb(const CellLibrary& library) {
  std::size_t bytes = 0;
  for (const auto& cell : library.cells()) {
    bytes += cell->prisms().size() * sizeof(Prism) + cell->paths().size() * sizeof(PathElement) +
             cell->refs().size() * sizeof(CellRef) + cell->arrays().size() * sizeof(CellArray) +
             cell->texts().size() * sizeof(TextLabel);
    // sizeof covers just the element objects; the points they refer to through spans are added
    // here.
    for (const Prism& p : cell->prisms()) bytes += p.outline().size_bytes();
    for (const PathElement& p : cell->paths()) bytes += p.centreLine().size_bytes();
  }
  return static_cast<double>(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  bool release = true;
  const char* path = nullptr;
  const char* processPath = nullptr;
  // The option may stand anywhere. The first other argument is the stream and the last one after
  // it the process file.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep-pages") == 0) {
      release = false;
    } else if (!path) {
      path = argv[i];
    } else {
      processPath = argv[i];
    }
  }
  // processPath is set only once path is, so this one test covers both.
  if (!processPath) {
    std::fprintf(stderr, "usage: read_bench [--keep-pages] stream.gds process.txt\n");
    return 1;
  }
  Console console(stdout, stderr);
  const LayerTable layers(processPath, console);
  if (!layers.isValid() || layers.layerCount() == 0) {
    std::fprintf(stderr, "Error: Invalid process file\n");
    return 1;
  }
  const int fd = open(path, O_RDONLY);
  struct stat info {};
  // An empty file is refused here because mmap fails for a length of zero.
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) {
    std::fprintf(stderr, "Unable to read %s\n", path);
    return 1;
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "Unable to map %s\n", path);
    return 1;
  }
  madvise(mapped, size, MADV_SEQUENTIAL);
  const std::span<const std::byte> stream(static_cast<const std::byte*>(mapped), size);

  // Pages the walk has left behind are given back, as the program's caller does.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t released = 0;
  // Rounds the offset down to a page boundary, so a page still being read is kept. With pages of
  // 4096 bytes, offset 10000 releases up to 8192, and a following 12000 releases nothing more.
  // Dropped pages of this unmodified mapping would be read from the file again if touched, so no
  // data is lost. Without the release, input pages would count towards the peak.
  auto consumed = [&](std::size_t offset) {
    if (!release) return;
    const std::size_t upTo = offset / page * page;
    if (upTo <= released) return;
    madvise(static_cast<char*>(mapped) + released, upTo - released, MADV_DONTNEED);
    released = upTo;
  };

  // Taken after the layer table is loaded, so that the report shows what was in use before the
  // read.
  const double baseline = peakRssMb();
  CellLibrary library;
  const auto start = std::chrono::steady_clock::now();
  const StreamResult result = readLibrary(stream, layers, library, console, consumed);
  const auto stop = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(stop - start).count();
  const double megabytes = static_cast<double>(size) / 1e6;
  // Read before modelMb and the printing, so that neither can add to the peak.
  const double peak = peakRssMb();

  std::printf("stream:      %.1f MB, %d structures, ended %s\n", megabytes, library.count(),
              result.end == StreamEnd::EndLib ? "at ENDLIB" : "early");
  std::printf("elements:    %d paths, %d boundaries, %d texts, %d srefs, %d arefs\n",
              result.counts.pathCount, result.counts.boundaryCount, result.counts.textCount,
              result.counts.srefCount, result.counts.arefCount);
  std::printf("read:        %.3f s, %.0f MB/s\n", seconds, megabytes / seconds);
  std::printf("model:       %.1f MB of elements and vertices (%.2f x the stream)\n",
              modelMb(library), modelMb(library) / megabytes);
  std::printf("peak RSS:    %.1f MB (%.1f MB before reading; %.2f x the stream)%s\n", peak,
              baseline, peak / megabytes, release ? "" : ", input pages kept");
  munmap(mapped, size);
  // A stream that ended before ENDLIB still gets its full report, but the exit status tells a
  // calling script.
  return result.end == StreamEnd::EndLib ? 0 : 1;
}
