// The page of layrender-picture OUT.html: the layout's glTF file inside one HTML file, with the
// viewer (three.js, bundled when the program is built) that orbits it, toggles its layers and
// gives the command line that renders the view.
#pragma once

#include <string>
#include <string_view>

// How every page opens, to know a page of this program before writing over it.
inline constexpr std::string_view kPageMark = "<!DOCTYPE html>\n<!-- layrender-picture page -->";

// Whether this build holds the viewer (its bundle is made with npm when the program is built).
bool pageViewerBuilt();

// The page of the binary glTF file `glb` of the structure `topName`; `command` is the
// layrender-picture command line of the picture, to which the page adds its view.
std::string pageText(std::string_view glb, const std::string& topName, const std::string& command);
