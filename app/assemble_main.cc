// The layrender-assemble executable: the assembling step of a farm job, as the jobs run it.
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/farm_assembly.h"

// Hands one job folder to assembleFarmFolder and turns the answer into an exit status: 0 when no
// error line comes back, 1 after printing the line. The usage text serves both help and wrong use,
// and argc == 2 tells them apart: help goes to stdout with status 0, wrong use to stderr with 1.
int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(
        "Usage: layrender-assemble JOB-FOLDER\n"
        "\n"
        "Assembles the pictures of a job folder that layrender-picture --farm wrote: a still's\n"
        "bands into one PNG, a turntable's frames into their places. Writes nothing when a unit\n"
        "is missing or damaged, and names it.\n",
        argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 1;
  }
  try {
    if (const std::optional<std::string> error = assembleFarmFolder(argv[1])) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    std::fputs("Error: Out of memory.\n", stderr);
    return 1;
  }
}
