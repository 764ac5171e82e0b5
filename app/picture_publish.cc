// The end of a picture run: the rendered parts renamed to the pictures, or nothing left.
#include "app/picture_publish.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

bool publishPicture(const PictureOptions& o, const PictureFiles& files,
                    const std::string& scenePath, const std::string& part,
                    const PictureRender& render, double conversionSeconds, bool labels,
                    std::uint64_t texts, Console& console) {
  if (!files.keptScene) removeQuietly(scenePath);
  std::vector<std::string> parts;
  if (o.turntable > 0) {
    for (int f = 1; f <= o.turntable; ++f) parts.push_back(framePath(part, f, o.turntable));
  } else {
    parts.push_back(part);
  }
  const PovrayExit& exit = render.exit;
  const bool succeeded = exit.started && exit.status == 0 && exit.signal == 0;
  bool made = succeeded;
  for (const std::string& p : parts) {
    std::error_code error;
    made = made && fs::is_regular_file(p, error);
  }
  if (!made) {
    for (const std::string& p : parts) removeQuietly(p);
    console.errf("%s\n", succeeded ? ("Error: POV-Ray wrote no picture at " + part + ".").c_str()
                                   : renderFailure(render, o, labels, texts).c_str());
    return false;
  }
  const std::vector<std::string>& pictures = files.pictures;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::error_code error;
    fs::rename(parts[i], pictures[i], error);
    if (error) {
      for (std::size_t j = i; j < parts.size(); ++j) removeQuietly(parts[j]);
      console.errf("Error: Unable to write the picture \"%s\": %s.\n", pictures[i].c_str(),
                   error.message().c_str());
      return false;
    }
  }
  const std::string what = o.turntable > 0 ? std::to_string(o.turntable) + " frames, " +
                                                 pictures.front() + " to " + pictures.back()
                                           : pictures.front();
  console.outf(
      "Wrote %s: %dx%d, converted in %.2f s, rendered in %.1f s, POV-Ray's peak memory %.0f "
      "MB.\n",
      what.c_str(), o.width, o.height, conversionSeconds, render.seconds,
      static_cast<double>(exit.peakKilobytes) / 1024);
  return true;
}
