// The page of layrender-picture OUT.html: the layout's glTF file inside one HTML file, with the
// viewer (three.js, bundled when the program is built) that orbits it, toggles its layers and
// gives the command line that renders the view.
#pragma once

#include <string>
#include <string_view>

#include "scene/picture_view.h"

// How every page opens, to know a page of this program before writing over it.
inline constexpr std::string_view kPageMark = "<!DOCTYPE html>\n<!-- layrender-picture page -->";

// Whether this build holds the viewer (its bundle is made with npm when the program is built).
bool pageViewerBuilt();

// What the page shows besides the layout.
struct PageView {
  std::string topName;
  // The layrender-picture command line of the picture, to which the page adds its view.
  std::string command;
  PictureFrame frame;  // what the picture frames, user units
  double metresPerUserUnit = 1e-6;
  double azimuth = 235;  // the view the page opens with
  double elevation = 40;
  double zoom = 1;
  double aspect = 16.0 / 9;  // the picture's: the page draws at it, within the window
};

// The page of the binary glTF file `glb`: nothing in it is fetched when it opens.
std::string pageText(std::string_view glb, const PageView& view);
