// The layrender-process executable: a first process file for a GDS2 stream, on stdout.
#include <cstdio>
#include <new>

#include "app/process_starter.h"
#include "base/console.h"

int main(int argc, char** argv) {
  Console console(stdout, stderr);
  try {
    const int status = runProcessStarter(argc, argv, console);
    console.flush();
    return std::ferror(stdout) ? 1 : status;
  } catch (const std::bad_alloc&) {
    console.flush();
    std::fputs("Error: Out of memory.\n", stderr);
    return 1;
  }
}
