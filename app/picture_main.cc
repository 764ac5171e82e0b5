// The layrender-picture executable: from a layout to a picture in one command.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "app/picture.h"
#include "base/console.h"

// Gathers what the running process knows about itself in a PictureEnvironment, hands it to
// runPicture with the arguments, and turns a failed allocation into an error line and status 1.
int main(int argc, char** argv) {
  Console console(stdout, stderr);
  try {
    PictureEnvironment env;
    std::error_code error;
    // With an error code, a failed read gives an empty path instead of throwing.
    env.executablePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    env.sourceProcessFolder = LAYRENDER_SOURCE_PROCESS_FOLDER;
    env.progressBar = isatty(STDERR_FILENO) != 0;
    const int status = runPicture(argc, argv, console, env);
    console.flush();
    return status;
  } catch (const std::bad_alloc&) {
    console.flush();
    std::fputs("Error: Out of memory.\n", stderr);
    return 1;
  }
}
