// The end of a picture run: the pictures POV-Ray wrote checked and put in place, or nothing.
#pragma once

#include <optional>
#include <string>

#include "app/picture_command_line.h"
#include "app/picture_output.h"
#include "app/picture_render.h"
#include "app/render_failure.h"
#include "base/console.h"

// After `render` into `output`: when POV-Ray succeeded, puts every picture it wrote in place
// once each is a whole PNG of the asked size (PictureOutput::publish) and prints the last line
// (the pictures, their size, the conversion's `conversionSeconds`, the render's and POV-Ray's
// peak memory). Otherwise says why in one line (renderFailure, weighing `costs`), puts a kept
// scene in place, and returns false, which leaves every picture's path as it was. With
// `ffmpeg`, the turntable's frames become one video at OUT (PictureOutput::publishVideo).
bool publishPicture(const PictureOptions& o, PictureOutput& output,
                    const std::optional<std::string>& ffmpeg, const PictureRender& render,
                    double conversionSeconds, const RenderCosts& costs, Console& console);
