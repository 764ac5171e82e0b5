// The overlay is drawn on a Cairo image surface made from the rendered pixels: a legend in the
// top left corner, a scale bar in the bottom left one, the title centred at the top, each on
// a translucent dark plate; its sizes follow the picture's height.
#include "app/picture_overlay.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "app/picture_command_line.h"
#include "app/picture_files.h"
#include "app/picture_output.h"
#include "app/png_file.h"
#include "app/stream_conversion.h"
#include "base/console.h"
#include "scene/merged_units.h"

namespace {

// The text size and the margins, in pixels, of a picture `height` pixels high.
double textSize(int height) {
  return std::max(11.0, height / 36.0);
}

void collectLayers(const Cell& cell, const CellLibrary& library,
                   std::unordered_set<const std::string*>& names,
                   std::unordered_set<const Cell*>& seen) {
  if (!seen.insert(&cell).second) return;
  for (const Prism& prism : cell.prisms()) names.insert(prism.layerName);
  for (const PathElement& path : cell.paths()) names.insert(path.layerName);
  for (const CellRef& ref : cell.refs()) {
    if (const Cell* child = ref.cellName ? library.findCell(*ref.cellName) : nullptr)
      collectLayers(*child, library, names, seen);
  }
  for (const CellArray& array : cell.arrays()) {
    if (const Cell* child = array.cellName ? library.findCell(*array.cellName) : nullptr)
      collectLayers(*child, library, names, seen);
  }
}

void setFont(cairo_t* cr, double size) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void plate(cairo_t* cr, double x, double y, double w, double h) {
  cairo_set_source_rgba(cr, 0.05, 0.05, 0.07, 0.72);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void text(cairo_t* cr, double x, double baseline, const std::string& words) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, words.c_str());
}

std::string stretchText(double zscale) {
  char words[64];
  std::snprintf(words, sizeof words, "heights x %g", zscale);
  return words;
}

// The pixels of Cairo's image (0x00RRGGBB), before anything is drawn on it.
struct Pixels {
  const unsigned char* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  std::uint32_t at(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(data +
                                                  static_cast<std::ptrdiff_t>(y) * stride)[x] &
           0xffffffu;
  }
};

// The background: the colour of most of the picture's edge; none where the layout fills so
// much of the picture that no colour is.
std::optional<std::uint32_t> backgroundOf(const Pixels& pixels) {
  std::unordered_map<std::uint32_t, long> seen;
  for (int x = 0; x < pixels.width; ++x) {
    ++seen[pixels.at(x, 0)];
    ++seen[pixels.at(x, pixels.height - 1)];
  }
  for (int y = 0; y < pixels.height; ++y) {
    ++seen[pixels.at(0, y)];
    ++seen[pixels.at(pixels.width - 1, y)];
  }
  std::uint32_t most = 0;
  long count = -1;
  for (const auto& [colour, n] : seen) {
    if (n > count || (n == count && colour < most)) {
      most = colour;
      count = n;
    }
  }
  const long edge = 2 * (static_cast<long>(pixels.width) + pixels.height);
  if (2 * count <= edge) return std::nullopt;
  return most;
}

// The pixels of `box` (clipped to the picture) that are not the background's colour (by more
// than 2 in a channel): the layout under it.
long layoutUnder(const Pixels& pixels, std::uint32_t background, const OverlayBox& box) {
  const int x0 = std::max(0, static_cast<int>(std::floor(box.left)));
  const int y0 = std::max(0, static_cast<int>(std::floor(box.top)));
  const int x1 = std::min(pixels.width, static_cast<int>(std::ceil(box.left + box.width)));
  const int y1 = std::min(pixels.height, static_cast<int>(std::ceil(box.top + box.height)));
  long count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = pixels.at(x, y);
      for (const int shift : {16, 8, 0}) {
        const int a = static_cast<int>(p >> shift & 0xffu);
        const int b = static_cast<int>(background >> shift & 0xffu);
        if (std::abs(a - b) > 2) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

bool overlap(const OverlayBox& a, const OverlayBox& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The legend's box of `width` x `height` in `corner` of the picture, `margin` from its edges.
OverlayBox cornerBox(Corner corner, double width, double height, double margin,
                     const Pixels& pixels) {
  const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
  const bool bottom = corner == Corner::BottomRight || corner == Corner::BottomLeft;
  return {right ? pixels.width - margin - width : margin,
          bottom ? pixels.height - margin - height : margin, width, height};
}

// The scale bar's length in pixels and its words; a length of 0: none.
struct ScaleBarText {
  double length = 0;
  std::string words;
};
ScaleBarText scaleBarTextOf(const ScaleBar& bar, int width) {
  const double microns = scaleBarMicrons(bar.pixelsPerMicron, width);
  if (!(microns > 0)) return {};
  return {microns * bar.pixelsPerMicron,
          scaleBarText(microns) + (bar.exact ? "" : " at the centre")};
}

// The scale bar's plate in the bottom left corner, its text `size` pixels high (the font set
// so on `cr`), `margin` from the edges.
OverlayBox scaleBarBox(const ScaleBarText& bar, cairo_t* cr, double size, double margin,
                       int height) {
  const double thick = std::max(3.0, std::round(size * 0.35));
  const double w = std::max(bar.length, textWidth(cr, bar.words)) + 2 * margin;
  const double h = thick + size * 2;
  return {margin, height - margin - h, w, h};
}

// The legend's corner: the top left one while the layout does not lie under it there, or
// where the picture shows no background; else
// the corner with the least of it under the legend, of those inside the picture that keep
// clear of the title and the scale bar (`taken`), the top left one on a tie.
Corner chooseCorner(const Pixels& pixels, double width, double height, double margin,
                    const std::vector<OverlayBox>& taken) {
  Corner best = Corner::TopLeft;
  const std::optional<std::uint32_t> background = backgroundOf(pixels);
  if (!background) return best;
  long least = layoutUnder(pixels, *background, cornerBox(best, width, height, margin, pixels));
  if (least == 0 || width + 2 * margin > pixels.width || height + 2 * margin > pixels.height)
    return best;
  for (const Corner corner : {Corner::TopRight, Corner::BottomRight, Corner::BottomLeft}) {
    const OverlayBox box = cornerBox(corner, width, height, margin, pixels);
    if (std::any_of(taken.begin(), taken.end(),
                    [&box](const OverlayBox& other) { return overlap(box, other); }))
      continue;
    const long under = layoutUnder(pixels, *background, box);
    if (under < least) {
      best = corner;
      least = under;
    }
  }
  return best;
}

}  // namespace

std::vector<LegendEntry> drawnLayers(const Cell& top, const CellLibrary& library,
                                     const LayerTable& layers) {
  std::unordered_set<const std::string*> interned;
  std::unordered_set<const Cell*> seen;
  collectLayers(top, library, interned, seen);
  std::set<std::string> names;
  for (const std::string* name : interned) {
    if (name) names.insert(*name);
  }
  std::vector<LegendEntry> entries;
  std::set<std::string> listed;
  for (const LayerDef& def : layers.layers()) {
    if (def.show == 0 || !names.contains(def.name) || !listed.insert(def.name).second) continue;
    entries.push_back({def.name, def.red, def.green, def.blue});
  }
  return entries;
}

std::vector<LegendEntry> legendOf(const std::vector<LegendEntry>& legend,
                                  const std::set<std::string>& drawn) {
  std::vector<LegendEntry> entries;
  for (const LegendEntry& entry : legend) {
    if (drawn.contains(entry.name)) entries.push_back(entry);
  }
  return entries;
}

double scaleBarMicrons(double pixelsPerMicron, int width) {
  if (!(pixelsPerMicron > 0) || width <= 0) return 0;
  const double most = 0.25 * width / pixelsPerMicron;
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= most * (1 + 1e-12)) return step * power;
  }
  return power;
}

std::string scaleBarText(double microns) {
  char words[64];
  std::snprintf(words, sizeof words, "%g \xc2\xb5m", microns);
  return words;
}

OverlayBox titleBox(const std::string& title, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  const double size = textSize(height) * 1.3;
  setFont(cr, size);
  const double w = std::min(textWidth(cr, title) + size, static_cast<double>(width));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const double h = size * 1.6;
  return {(width - w) / 2, size * 0.4, w, h};
}

std::optional<std::string> drawOverlay(const std::string& path, const PictureOverlay& overlay,
                                       Corner* corner) {
  PngRead read = readPng(path);
  if (!read.ok()) return "the picture " + read.error;
  PngPicture& picture = read.picture;
  if (picture.bitDepth != 8 || picture.channels < 3) return "the picture is not 8-bit RGB";
  const int width = static_cast<int>(picture.width);
  const int height = static_cast<int>(picture.height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return "no memory for the overlay";
  }
  // The rendered pixels in, as Cairo holds them (0x00RRGGBB in native order).
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int channels = picture.channels;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = picture.row(static_cast<std::uint32_t>(y)).data();
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(x) * channels;
      out[x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(surface);

  cairo_t* cr = cairo_create(surface);
  const double size = textSize(height);
  const double margin = size * 0.8;
  setFont(cr, size);
  // What the legend keeps clear of in another corner than the top left one.
  const std::optional<ScaleBarText> bar =
      overlay.scaleBar ? std::optional(scaleBarTextOf(*overlay.scaleBar, width)) : std::nullopt;
  std::vector<OverlayBox> taken;
  if (!overlay.title.empty()) taken.push_back(titleBox(overlay.title, width, height));
  if (bar && bar->length > 0) taken.push_back(scaleBarBox(*bar, cr, size, margin, height));
  if (!overlay.legend.empty()) {
    // Smaller text for a long legend, so that it keeps to 60 % of the picture's height.
    const bool stretched = overlay.zscale != 1;
    const double rows = static_cast<double>(overlay.legend.size()) + (stretched ? 1 : 0);
    const double t = std::max(9.0, std::min(size, 0.6 * height / (rows * 1.5)));
    setFont(cr, t);
    const double row = t * 1.5;
    const double swatch = std::round(t);
    double widest = 0;
    for (const LegendEntry& entry : overlay.legend)
      widest = std::max(widest, swatch + t * 0.5 + textWidth(cr, entry.name));
    if (stretched) widest = std::max(widest, textWidth(cr, stretchText(overlay.zscale)));
    const double plateWidth = widest + t;
    const double plateHeight = rows * row + t * 0.5;
    const Pixels pixels{data, stride, width, height};
    const Corner chosen = overlay.legendCorner
                              ? *overlay.legendCorner
                              : chooseCorner(pixels, plateWidth, plateHeight, margin, taken);
    if (corner) *corner = chosen;
    const OverlayBox box = cornerBox(chosen, plateWidth, plateHeight, margin, pixels);
    plate(cr, box.left, box.top, box.width, box.height);
    const double left = box.left;
    double y = box.top + t * 0.5;
    for (const LegendEntry& entry : overlay.legend) {
      // The swatch in the layer's own colour, unlit, with crisp edges.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgb(cr, entry.red, entry.green, entry.blue);
      cairo_rectangle(cr, std::round(left + t * 0.5), std::round(y), swatch, swatch);
      cairo_fill(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      text(cr, left + t + swatch, y + swatch * 0.85, entry.name);
      y += row;
    }
    if (stretched) text(cr, left + t * 0.5, y + swatch * 0.85, stretchText(overlay.zscale));
    setFont(cr, size);
  }
  if (bar && bar->length > 0) {
    const double length = bar->length;
    const std::string& words = bar->words;
    const double thick = std::max(3.0, std::round(size * 0.35));
    const OverlayBox box = scaleBarBox(*bar, cr, size, margin, height);
    const double left = box.left, top = box.top, h = box.height;
    plate(cr, left, top, box.width, h);
    // The bar: white, `length` pixels from its first pixel edge, no anti-aliasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    const double x0 = std::round(left + margin);
    cairo_rectangle(cr, x0, std::round(top + h - margin * 0.5 - thick), std::round(length), thick);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    text(cr, left + margin, top + size * 1.2, words);
  }
  if (!overlay.title.empty()) {
    const OverlayBox box = titleBox(overlay.title, width, height);
    plate(cr, box.left, box.top, box.width, box.height);
    setFont(cr, size * 1.3);
    text(cr, box.left + size * 0.65, box.top + box.height * 0.7, overlay.title);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // The pixels back into the picture, which keeps its channels (and any alpha).
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = picture.row(static_cast<std::uint32_t>(y)).data();
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = out + static_cast<std::ptrdiff_t>(x) * channels;
      p[0] = static_cast<std::uint8_t>(in[x] >> 16);
      p[1] = static_cast<std::uint8_t>(in[x] >> 8);
      p[2] = static_cast<std::uint8_t>(in[x]);
    }
  }
  cairo_surface_destroy(surface);
  if (std::optional<std::string> error = writePng(path, picture)) return *error;
  return std::nullopt;
}

void releaseOverlayFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

std::string autoTitle(const std::string& top, const std::string& processName) {
  const std::filesystem::path path(processName);
  if (path.extension() != ".txt") return top;
  return top + " (" + path.stem().string() + ")";
}

bool drawPictureOverlay(const PictureOptions& o, const PictureOutput& output,
                        const PictureOverlay& overlay, Console& console) {
  std::vector<std::string> parts;
  if (o.turntable > 0) {
    for (int f = 1; f <= o.turntable; ++f)
      parts.push_back(framePath(output.picturePart(), f, o.turntable));
  } else {
    parts.push_back(output.picturePart());
  }
  // A turntable's legend stays in the corner its first frame chose.
  PictureOverlay framed = overlay;
  for (const std::string& part : parts) {
    std::error_code missing;
    if (!std::filesystem::exists(part, missing)) continue;  // publishing says so
    Corner corner = Corner::TopLeft;
    const std::optional<std::string> failure = drawOverlay(part, framed, &corner);
    if (!framed.legend.empty()) framed.legendCorner = corner;
    if (failure) {
      console.errf("Error: Unable to draw over the picture for \"%s\": %s\n", o.outputPath.c_str(),
                   failure->c_str());
      releaseOverlayFonts();
      return false;
    }
  }
  releaseOverlayFonts();
  return true;
}

PictureOverlay pictureOverlay(const PictureOptions& o, const Cell& top, const CellLibrary& library,
                              const LayerTable& layers, const std::string& processName,
                              double micronsPerUserUnit, double zscale,
                              const ConversionRequest& request, Console& console) {
  PictureOverlay overlay;
  if (o.legend) overlay.legend = drawnLayers(top, library, layers);
  if (o.title) overlay.title = *o.title == "auto" ? autoTitle(top.name(), processName) : *o.title;
  overlay.zscale = zscale;
  if (o.scaleBar && request.view->width > 0) {
    // The view's width at the layout's own size.
    const double width = request.view->width / powerOfTen(request.viewPower);
    overlay.scaleBar = ScaleBar{o.width / (width * micronsPerUserUnit), request.view->orthographic};
    const double microns = scaleBarMicrons(overlay.scaleBar->pixelsPerMicron, o.width);
    console.errf("Notice: The scale bar is %s long%s.\n", scaleBarText(microns).c_str(),
                 overlay.scaleBar->exact ? "" : " at the centre of the view");
  }
  return overlay;
}
