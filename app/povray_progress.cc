// Reading POV-Ray's console output line by line (its progress lines end in carriage returns).
#include "app/povray_progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// substr cuts the prefix length down to what `text` holds, so a line shorter than the prefix
// compares unequal instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The integer at the start of `text`, after blanks; 0 when none.
std::int64_t leadingNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars stops at the first character that is no digit, so "123K tokens" gives 123. It
  // leaves `value` alone when it finds no number or one too big, which is why the 0 set here is
  // the fallback.
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

void PovrayProgress::feed(std::string_view text) {
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      // A line may arrive over several pieces, so its start waits in `pending_` until a later
      // piece brings the line end. A "\r\n" pair yields an extra empty line here.
      line(pending_);
      pending_.clear();
    } else {
      pending_ += c;
    }
  }
}

void PovrayProgress::line(std::string_view text) {
  if (inParseError_) {
    // The message goes on over the following lines, indented by a blank.
    if (!text.empty() && text.front() == ' ') {
      // The leading blank stays and separates this line from the text before it. The early return
      // keeps the message's own words from being taken for progress or another error.
      parseError_ += text;
      return;
    }
    inParseError_ = false;
  }
  if (startsWith(text, "==== [Parsing")) {
    phase_ = Phase::Parsing;
  } else if (startsWith(text, "Parsing ")) {
    phase_ = Phase::Parsing;
    // 8 is the length of "Parsing "; the offsets 9 and 16 below likewise skip their prefixes. The
    // count is in thousands.
    tokens_ = leadingNumber(text.substr(8));
  } else if (startsWith(text, "==== [Rendering")) {
    phase_ = Phase::Tracing;
    pixels_ = 0;
  } else if (startsWith(text, "Rendered ")) {
    phase_ = Phase::Tracing;
    const std::size_t of = text.find(" of ");
    pixels_ = leadingNumber(text.substr(9));
    // "Rendered 1200 of 4800 pixels" sets 1200 and 4800. Without " of " the earlier total stays.
    if (of != std::string_view::npos) totalPixels_ = leadingNumber(text.substr(of + 4));
  } else if (startsWith(text, "Rendering frame ")) {
    const std::size_t of = text.find(" of ");
    frame_ = static_cast<int>(leadingNumber(text.substr(16)));
    if (of != std::string_view::npos)
      frames_ = static_cast<int>(leadingNumber(text.substr(of + 4)));
    // A new frame starts with its parse. Clearing both counts keeps the last frame's progress out
    // of the shares of this one.
    phase_ = Phase::Parsing;
    pixels_ = 0;
    tokens_ = 0;
  } else if (startsWith(text, "POV-Ray finished")) {
    phase_ = Phase::Done;
  }
  // "Possible Parse Error" is a warning.
  const std::size_t parseError = text.find("Parse Error:");
  // Only the first parse error is kept, since `parseError_` is never cleared.
  if (parseError != std::string_view::npos && parseError_.empty() &&
      !startsWith(text, "Possible")) {
    // "File 'x.pov' line 12: Parse Error: ...": the line and the message.
    const std::size_t at = text.find(" line ");
    parseError_ =
        std::string(at != std::string_view::npos && at < parseError ? text.substr(at + 1)
                                                                    : text.substr(parseError));
    inParseError_ = true;
  }
  // Its exceptions' texts, printed by themselves or after "what():", often between progress
  // lines: up to the full stop.
  const std::size_t cannot = text.find("Cannot ");
  if (cannot != std::string_view::npos && cannot_.empty()) {
    const std::size_t stop = text.find('.', cannot);
    // In "what(): Cannot access data in file." `cannot` is 8 and `stop` 34, so 27 characters are
    // taken, the full stop included. Without a full stop the rest of the line is taken.
    cannot_ =
        std::string(text.substr(cannot, stop == std::string_view::npos ? stop : stop + 1 - cannot));
  }
  std::string lower(text);
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("out of memory") != std::string::npos ||
      lower.find("bad_alloc") != std::string::npos ||
      lower.find("cannot allocate") != std::string::npos) {
    outOfMemory_ = true;
  }
  if ((startsWith(text, "Fatal error") || lower.find("error:") != std::string::npos) &&
      !startsWith(text, "Possible")) {
    // Later errors replace earlier ones, unlike `parseError_` and `cannot_`. The first line of a
    // parse error matches "error:" too and lands here as well.
    lastError_ = std::string(text);
  }
}

double PovrayProgress::tracedShare() const {
  const double inFrame = phase_ == Phase::Done ? 1
                         : phase_ == Phase::Tracing && totalPixels_ > 0
                             ? static_cast<double>(pixels_) / static_cast<double>(totalPixels_)
                             : 0;
  // Finished frames count whole: frame 3 of 4, a quarter traced, gives (2 + 0.25) / 4 = 0.5625.
  // The max avoids a division by zero and the clamp a negative share, as an unreadable number
  // leaves 0 in `frame_` or `frames_`.
  const double share = (frame_ - 1 + inFrame) / std::max(frames_, 1);
  return std::clamp(share, 0.0, 1.0);
}

double PovrayProgress::parsedShare() const {
  if (phase_ == Phase::Tracing || phase_ == Phase::Done) return 1;
  if (sceneBytes_ == 0) return 0;
  // `tokens_` is in thousands: 500 stands for 500,000 tokens or about 1,150,000 bytes, a quarter
  // of a scene of 4,600,000. The estimate can overshoot, so 0.99 is the most it gives before
  // tracing starts.
  const double read = static_cast<double>(tokens_) * 1000 * kSceneBytesPerToken;
  return std::clamp(read / static_cast<double>(sceneBytes_), 0.0, 0.99);
}

namespace {

// ", M:SS left" for what is left of a share done in `seconds`, when both say enough.
std::string timeLeft(double share, double seconds) {
  if (!(share > 0.01 && share < 1 && seconds > 0)) return "";
  // Assumes the rest goes at the pace so far: 30 seconds for a share of 0.25 leave 30 * 0.75 /
  // 0.25 = 90, shown as "1:30".
  const long left = std::lround(seconds * (1 - share) / share);
  char text[48];
  std::snprintf(text, sizeof text, ", %ld:%02ld left", left / 60, left % 60);
  return text;
}

}  // namespace

std::string progressLine(const PovrayProgress& progress, double tracingSeconds, int width,
                         double parsingSeconds) {
  const bool tracing = progress.phase() == PovrayProgress::Phase::Tracing ||
                       progress.phase() == PovrayProgress::Phase::Done;
  const double parsed = progress.parsedShare();
  // While a still's scene is parsed, the bar is the parse's.
  const bool parseBar = !tracing && progress.frames() == 1 && parsed > 0;
  const double share = parseBar ? parsed : progress.tracedShare();
  // Both shares lie within 0 and 1, so `filled` never exceeds `width` and the subtraction below
  // cannot wrap. At 0.42 a bar of 30 gets 12 marks and 18 dots.
  const int filled = static_cast<int>(share * width);
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string at -O3.
  std::string out = "[";
  out.append(static_cast<std::size_t>(filled), '#');
  out.append(static_cast<std::size_t>(width - filled), '.');
  out += "] ";
  char text[96];
  if (progress.frames() > 1) {
    std::snprintf(text, sizeof text, "frame %d of %d, ", progress.frame(), progress.frames());
    out += text;
  }
  if (progress.phase() == PovrayProgress::Phase::Tracing ||
      progress.phase() == PovrayProgress::Phase::Done) {
    // The cast rounds down, so 100% appears only when the share is really 1.
    std::snprintf(text, sizeof text, "%3d%% traced", static_cast<int>(share * 100));
    out += text;
    out += timeLeft(share, tracingSeconds);
  } else if (parsed > 0) {
    // In a turntable this percentage is of the current frame's parse, while the bar keeps showing
    // the whole run.
    std::snprintf(text, sizeof text, "parsing %d%% of the scene", static_cast<int>(parsed * 100));
    out += text;
    out += timeLeft(parsed, parsingSeconds);
  } else if (progress.tokens() > 0) {
    // Thousands over 1000 are millions: 2500 prints as "2.5M".
    std::snprintf(text, sizeof text, "parsing, %.1fM tokens",
                  static_cast<double>(progress.tokens()) / 1000);
    out += text;
  } else {
    out += "parsing";
  }
  return out;
}
