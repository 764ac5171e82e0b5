// ffmpeg reads the frames through numbered links in a folder of their own, so that no name of
// the user's is read as a pattern.
#include "app/turntable_video.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/farm_process.h"
#include "app/povray_run.h"

namespace fs = std::filesystem;

namespace {

// The extension keeps its dot, so "Clip.MP4" gives ".mp4" and a name without one gives an empty
// string. The functions below compare against these dotted, lower-case forms.
std::string lowerExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold for
  // a non-ASCII byte; hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Whether the file's first bytes are those of the video kind `extension` names.
bool opensAs(const std::string& path, const std::string& extension) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  // A file that cannot be opened reads 0 bytes and ends here too, as does one shorter than the 12
  // bytes asked for.
  if (in.gcount() < 12) return false;
  const std::string bytes(head, sizeof head);
  // An MP4 file starts with a four-byte box size, so the type to compare stands at offset 4.
  if (extension == ".mp4") return bytes.substr(4, 4) == "ftyp";
  if (extension == ".webm") return bytes.substr(0, 4) == "\x1a\x45\xdf\xa3";
  if (extension == ".gif") return bytes.substr(0, 6) == "GIF89a" || bytes.substr(0, 6) == "GIF87a";
  return false;
}

// ffmpeg's options for the kind `extension` names.
std::vector<std::string> encoderArguments(const std::string& extension) {
  if (extension == ".mp4") {
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-movflags", "+faststart"};
  }
  if (extension == ".webm") {
    // For VP9, a bit rate of 0 makes -crf a constant quality target instead of a cap on quality
    // under a bit rate.
    return {"-c:v", "libvpx-vp9", "-pix_fmt",  "yuv420p", "-b:v",      "0",
            "-crf", "30",         "-deadline", "good",    "-cpu-used", "4"};
  }
  // One palette for the whole loop, made from all its frames.
  return {"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0"};
}

// The last line of ffmpeg's complaints.
std::string lastLine(const std::string& text) {
  // Trailing line ends are skipped first, or a text that ends in one would give an empty line. For
  // "a\nb\n", end is 2 and the line break before it is at 1, so the result is "b".
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const std::size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

std::optional<std::string> findFfmpeg(Console& console) {
  std::optional<std::string> ffmpeg = findOnPath("ffmpeg");
  if (!ffmpeg) {
    console.err(
        "Error: ffmpeg is not installed: no ffmpeg on the PATH (on Debian: apt-get install "
        "ffmpeg); it makes the video of a turntable's frames.\n");
  }
  return ffmpeg;
}

bool isVideoPath(const std::string& output) {
  const std::string extension = lowerExtension(output);
  return extension == ".mp4" || extension == ".webm" || extension == ".gif";
}

std::optional<std::string> videoRefusal(const std::string& output, int width, int height) {
  const std::string extension = lowerExtension(output);
  std::error_code error;
  // The overloads that take an error code keep a failing lookup from throwing. A path with nothing
  // there passes this check.
  if (fs::exists(output, error) && !fs::is_directory(output, error) &&
      !opensAs(output, extension)) {
    return "Error: \"" + output + "\" exists and is not a " + extension +
           " video; the video is not written over it.";
  }
  if (extension == ".mp4" && (width % 2 != 0 || height % 2 != 0)) {
    return "Error: An .mp4 video takes an even width and height (H.264's colour sampling), "
           "not " +
           std::to_string(width) + "x" + std::to_string(height) + "; a .webm or .gif takes any.";
  }
  return std::nullopt;
}

std::optional<std::string> encodeTurntableVideo(const std::string& ffmpeg,
                                                const std::vector<std::string>& frames,
                                                const std::string& video,
                                                const std::string& workFolder,
                                                Interruption* interruption, int framesPerSecond) {
  const std::string extension = lowerExtension(video);
  const fs::path links = fs::path(workFolder) / "frames";
  std::error_code error;
  // A folder that is already there is no error, but workFolder itself must exist, since only the
  // last level is made.
  fs::create_directory(links, error);
  if (error) return error.message() + ".";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    // The names count from 1 with six digits, matching -start_number and the %06d pattern below:
    // frames[0] becomes 000001.png.
    std::snprintf(name, sizeof name, "%06zu.png", i + 1);
    // A relative link target would be looked up from the links folder, not from the current
    // directory, so the frame's path is made absolute.
    fs::create_symlink(fs::absolute(frames[i]), links / name, error);
    if (error) return error.message() + ".";
  }
  std::vector<std::string> arguments = {"-nostdin",
                                        "-hide_banner",
                                        "-loglevel",
                                        "error",
                                        "-y",
                                        "-framerate",
                                        std::to_string(framesPerSecond),
                                        "-start_number",
                                        "1",
                                        "-i",
                                        "%06d.png"};
  // ffmpeg applies options to the next file named, so the encoder's must stand after the input and
  // before the output.
  for (std::string& argument : encoderArguments(extension)) arguments.push_back(argument);
  // The input pattern is relative to the links folder, where ffmpeg runs; a relative output path
  // would land there as well and be deleted with it.
  arguments.push_back(fs::absolute(video).string());
  const ProgramRun run = runProgram(ffmpeg, arguments, links.string(), {}, interruption);
  std::error_code ignored;
  // Done before the outcome is looked at, so that success and failure both clear up. remove_all
  // deletes the links without following them, which leaves the frames alone.
  fs::remove_all(links, ignored);
  if (!run.started) return "ffmpeg could not be run.";
  if (run.status != 0) {
    const std::string why = lastLine(run.err);
    return "ffmpeg failed" + (why.empty() ? std::string(".") : ": " + why);
  }
  // An exit status of 0 is not taken as enough: the output must also start as its kind does.
  if (!opensAs(video, extension)) return "ffmpeg wrote no whole " + extension + " video.";
  return std::nullopt;
}
