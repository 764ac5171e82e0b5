// The end of a picture run: the pictures POV-Ray wrote checked and put in place, or nothing.
#include "app/picture_publish.h"

#include "app/turntable_video.h"

// Tells the run's three ends apart: a failed render, a video and plain pictures. The failure test
// comes first because both publishing calls take for granted that POV-Ray ran to its end. Once
// publishing fails, false is returned without a further line here.
bool publishPicture(const PictureOptions& o, PictureOutput& output,
                    const std::optional<std::string>& ffmpeg, const PictureRender& render,
                    double conversionSeconds, const RenderCosts& costs, Console& console) {
  const PovrayExit& exit = render.exit;
  // Each of the three tests alone is enough to fail the run, so an exit status of 0 counts only
  // for a POV-Ray that started and that no signal ended.
  if (!exit.started || exit.status != 0 || exit.signal != 0) {
    console.errf(
        "%s\n",
        renderFailure(exit, render.progress, costs, o.outputPath, o.keepScene.has_value()).c_str());
    output.keepScene(console);
    return false;
  }
  if (ffmpeg) {
    if (!output.publishVideo(o.width, o.height, o.turntable, *ffmpeg, console)) return false;
    console.outf(
        "Wrote %s: %d frames of %dx%d at %d a second, converted in %.2f s, rendered in %.1f s, "
        "POV-Ray's peak memory %.0f MB.\n",
        o.outputPath.c_str(), o.turntable, o.width, o.height, kTurntableFramesPerSecond,
        conversionSeconds, render.seconds, static_cast<double>(exit.peakKilobytes) / 1024);
    return true;
  }
  if (!output.publish(o.width, o.height, console)) return false;
  const std::vector<std::string>& pictures = output.pictures();
  // A turntable of 36 gives "36 frames, " and the first and last paths, a still just its path, so
  // the list must not be empty.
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
