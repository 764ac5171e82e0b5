// The page: its HTML, the viewer's bundle and the glTF file as base64.
#include "app/gltf_page.h"

#include <array>
#include <cstdint>

#include "scene/json_text.h"

#ifdef LAYRENDER_PAGE_VIEWER
// Builds one HTML page as a single string that carries its own data. Fixed pieces of markup
// alternate with the layout's name, then come the view as JSON, the glTF bytes as base64 and the
// viewer's script. The pieces open and close each other's elements, so their order is fixed. The
// two data elements stand before the viewer, so they are already in the document when its script
// runs.
extern const std::string_view kViewerBundleParts[];
extern const unsigned kViewerBundlePartCount;
#endif

namespace {

// This piece ends inside the open title, where the name goes.
constexpr std::string_view kHead = R"(
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)";

// It closes the title and ends inside the open heading, so the name is written a second time after
// it.
constexpr std::string_view kStyle = R"(</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #1a1c24; color: #e8e8ec;
  font: 13px/1.4 system-ui, sans-serif; }
canvas { display: block; position: absolute; touch-action: none; }
#panel { position: absolute; z-index: 1; top: 8px; left: 8px; max-width: 46em; max-height: calc(100% - 16px);
  overflow: auto; background: rgba(20, 22, 30, 0.85); padding: 8px 10px; border-radius: 6px; }
#panel h1 { font-size: 14px; margin: 0 0 4px; }
#layers label { display: inline-flex; align-items: center; gap: 4px; margin: 0 10px 2px 0; }
.swatch { display: inline-block; width: 10px; height: 10px; border-radius: 2px; }
#command { font: 12px/1.4 ui-monospace, monospace; white-space: pre-wrap; word-break: break-all;
  background: #0d0e12; padding: 6px; margin: 6px 0 4px; user-select: all; }
button { font: inherit; margin-right: 6px; }
</style></head><body>
<div id="panel"><h1>)";

// It closes the heading and leaves the first data script open for the JSON.
constexpr std::string_view kPanel = R"(</h1>
<div id="layers"></div>
<div>Drag to turn, wheel to zoom, shift-drag to pan. To render this view:</div>
<div id="command"></div>
<div id="panned" hidden>Panned: the picture stays centred on the layout.</div>
<button id="copy">Copy</button><button id="top">Top</button><button id="reset">Reset</button>
</div>
<script id="layrender-data" type="application/json">)";

// This is enough for text between tags, the only place it is used; quotes stay as they are, so it
// wouldn't do for an attribute.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
}

void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* o = out.data() + start;
  std::size_t i = 0;
  const auto byte = [&bytes](std::size_t at) {
    // Without the step through unsigned char, a byte of 0x80 or more could turn negative and spill
    // ones over the other bytes of the group.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, read off as four digits of 6 bits: "Man" becomes "TWFu".
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    *o++ = kDigits[v >> 18];
    *o++ = kDigits[(v >> 12) & 63];
    *o++ = kDigits[(v >> 6) & 63];
    *o++ = kDigits[v & 63];
  }
  // One or two bytes may be left over. Missing ones count as zero bits and "=" fills the group, so
  // "M" becomes "TQ==" and "Ma" becomes "TWE=".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0);
    *o++ = kDigits[v >> 18];
    *o++ = kDigits[(v >> 12) & 63];
    *o++ = two ? kDigits[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

}  // namespace

// pageText writes a page either way, with an empty last script when this is false, so a caller
// that needs the viewer must ask here.
bool pageViewerBuilt() {
#ifdef LAYRENDER_PAGE_VIEWER
  return true;
#else
  return false;
#endif
}

std::string pageText(std::string_view glb, const PageView& view) {
  std::string page;
  // Base64 grows the file by a third, and 4 MiB are set aside for the rest. This only saves
  // reallocations; a longer page still fits.
  page.reserve(glb.size() / 3 * 4 + (4 << 20));
  // The mark must come first, because a page is known by how it opens.
  page += kPageMark;
  page += kHead;
  appendEscaped(page, view.topName);
  page += " - layrender";
  page += kStyle;
  appendEscaped(page, view.topName);
  page += kPanel;
  const PictureFrame& f = view.frame;
  page += "{\"top\":";
  // Browsers don't decode entities inside a script element, so the name goes through the JSON
  // writer here and not through appendEscaped.
  appendJsonString(page, view.topName, JsonPlace::Script);
  page += ",\"command\":";
  appendJsonString(page, view.command, JsonPlace::Script);
  page += ",\"metresPerUserUnit\":";
  appendNumber(page, view.metresPerUserUnit);
  page += ",\"azimuth\":";
  appendNumber(page, view.azimuth);
  page += ",\"elevation\":";
  appendNumber(page, view.elevation);
  page += ",\"zoom\":";
  appendNumber(page, view.zoom);
  page += ",\"aspect\":";
  // An aspect of zero, below zero or not a number falls back to 16:9.
  appendNumber(page, view.aspect > 0 ? view.aspect : 16.0 / 9);
  // The braces are left to the caller, so the frame can add its bottom and top to the same object.
  const auto box = [&page](const Box<double>& b) {
    page += "\"xmin\":";
    appendNumber(page, b.xmin);
    page += ",\"xmax\":";
    appendNumber(page, b.xmax);
    page += ",\"ymin\":";
    appendNumber(page, b.ymin);
    page += ",\"ymax\":";
    appendNumber(page, b.ymax);
  };
  page += ",\"frame\":{";
  box(f);
  page += ",\"bottom\":";
  appendNumber(page, f.bottom);
  page += ",\"top\":";
  appendNumber(page, f.top);
  // Without a ground the key is left out altogether.
  if (f.ground) {
    page += ",\"ground\":{";
    box(*f.ground);
    page += "}";
  }
  // The type keeps browsers from running the data as a script, and base64 has no "<" that could
  // end the element early.
  page += "}}</script>\n<script id=\"layrender-layout\" type=\"application/octet-stream\">";
  appendBase64(page, glb);
  page += "</script>\n<script>";
#ifdef LAYRENDER_PAGE_VIEWER
  // The parts are joined with nothing between them.
  for (unsigned i = 0; i < kViewerBundlePartCount; ++i) page += kViewerBundleParts[i];
#endif
  page += "</script>\n</body></html>\n";
  return page;
}
