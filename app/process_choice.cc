// Choosing the process file of a picture: the shipped files' folders, the share of a stream's
// shapes a process file covers, the choice itself.
#include "app/process_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/message_buffer.h"
#include "app/picture_read.h"
#include "app/process_starter.h"

// Settles which layer table a picture is drawn with. chooseProcess takes a file named on the
// command line as it is; otherwise it counts the stream's shapes per layer in a census, scores
// each shipped file it finds by covered and drawn share, and lets bestFit pick one. When none
// qualifies, a starter table is generated from the same census. The installed folder comes before
// the source folder, and shippedProcessFile keeps that order.
std::vector<std::string> processFolders(const std::string& executablePath,
                                        const std::string& sourceFolder) {
  std::vector<std::string> folders;
  if (!executablePath.empty()) {
    // Two levels up from the program: /opt/x/bin/layrender leads to
    // /opt/x/share/layrender/process.
    const std::filesystem::path bin = std::filesystem::path(executablePath).parent_path();
    folders.push_back((bin.parent_path() / "share" / "layrender" / "process").string());
  }
  if (!sourceFolder.empty()) folders.push_back(sourceFolder);
  return folders;
}

std::optional<std::string> shippedProcessFile(const std::vector<std::string>& folders,
                                              const std::string& pdk) {
  for (const std::string& folder : folders) {
    const std::filesystem::path file = std::filesystem::path(folder) / (pdk + ".txt");
    std::error_code error;
    // With the error_code overload a missing or unreadable path counts as false instead of
    // throwing, and the search goes on to the next folder.
    if (std::filesystem::is_regular_file(file, error)) return file.string();
  }
  return std::nullopt;
}

double shapeCoverage(const LayerCensus& census, const LayerTable& table) {
  double shapes = 0;
  double covered = 0;
  for (const LayerUse& use : census.uses) {
    // Texts are left out, so a use with texts alone changes neither sum. With 10 shapes on a
    // defined layer and 30 on an undefined one the result is 10 / 40 = 0.25.
    const double count = static_cast<double>(use.boundaries + use.paths);
    shapes += count;
    if (table.findLayer(use.layer, use.datatype)) covered += count;
  }
  return shapes > 0 ? covered / shapes : 0;
}

double drawnShare(const LayerCensus& census, const LayerTable& table) {
  double shapes = 0;
  double drawn = 0;
  for (const LayerUse& use : census.uses) {
    const double count = static_cast<double>(use.boundaries + use.paths);
    shapes += count;
    const LayerDef* def = table.findLayer(use.layer, use.datatype);
    // A shown definition must first be found, so for the same census and table this share is at
    // most shapeCoverage's.
    if (def && def->show != 0) drawn += count;
  }
  return shapes > 0 ? drawn / shapes : 0;
}

std::optional<std::size_t> bestFit(const std::vector<ProcessFit>& fits) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < fits.size(); ++i) {
    // Exactly half is not enough. Fits (covered, drawn) of (0.9, 0.4), (0.6, 0.55) and (0.5, 0.5)
    // give index 1: the third is skipped here, and the second draws more than the first.
    if (fits[i].covered <= kCoveringShare) continue;
    if (!best || fits[i].drawn > fits[*best].drawn) best = i;
  }
  return best;
}

std::string drawnShareNotice(const std::string& name, double drawn) {
  if (drawn >= kDrawingShare) return "";
  char share[32];
  if (drawn > 0 && drawn < 0.01) {
    std::snprintf(share, sizeof share, "under 1%%");
  } else {
    // Rounded down, so that 0.499 reads 49% and not 50%, the share at which the notice stops;
    // exactly 0 reads 0%.
    std::snprintf(share, sizeof share, "%.0f%%", std::floor(drawn * 100));
  }
  return "Notice: " + name + " draws " + share +
         " of the layout's shapes; the others lie on its hidden layers or on none of its "
         "layers: --pdk or --process chooses another file.\n";
}

std::optional<ChosenProcess> chooseProcess(const PictureOptions& o,
                                           const std::vector<std::string>& folders,
                                           std::span<const std::byte> stream, Console& console) {
  // Collects what the table and census readers report, so that trying out a shipped file does not
  // print its messages; lastLine supplies the reason for an error line. Declared before the
  // settings console, which writes to its file.
  MessageBuffer quiet;
  Console settings(quiet.file(), quiet.file());
  const auto read = [&](const std::string& path) -> std::optional<ChosenProcess> {
    LayerTable table(path, settings);
    if (!table.isValid() || table.layerCount() == 0) {
      const std::string reason = quiet.lastLine();
      console.errf("Error: Unable to use the process file \"%s\"%s%s\n", path.c_str(),
                   reason.empty() ? "." : ": ", reason.c_str());
      return std::nullopt;
    }
    return ChosenProcess{std::move(table), path, true};
  };
  if (o.processPath) return read(*o.processPath);
  if (o.pdk) {
    const std::optional<std::string> path = shippedProcessFile(folders, *o.pdk);
    if (!path) {
      console.errf("Error: The %s process file is not installed (looked in %s).\n", o.pdk->c_str(),
                   folders.empty() ? "no folder" : folders.front().c_str());
      return std::nullopt;
    }
    return read(*path);
  }

  // The shipped file that draws most of the shapes of those that cover most of them.
  const LayerCensus census = takeLayerCensus(stream, settings);
  if (census.end != StreamEnd::EndLib) {
    console.errf("Error: \"%s\" is not a whole GDS2 stream: %s\n", o.inputPath.c_str(),
                 whyNotWhole(census.end, stream.size(), quiet.lastLine()).c_str());
    return std::nullopt;
  }
  std::vector<ProcessFit> fits;
  std::vector<std::string> paths;
  std::vector<const char*> pdks;
  double best = 0;
  for (const char* pdk : kShippedPdks) {
    const std::optional<std::string> path = shippedProcessFile(folders, pdk);
    if (!path) continue;
    const LayerTable table(*path, settings);
    // An unusable file still gets an entry, with zero shares that bestFit passes over, so that
    // fits, paths and pdks keep the same indices.
    fits.push_back(table.isValid()
                       ? ProcessFit{shapeCoverage(census, table), drawnShare(census, table)}
                       : ProcessFit{});
    paths.push_back(*path);
    pdks.push_back(pdk);
    best = std::max(best, fits.back().covered);
  }
  const bool anyShipped = !fits.empty();
  if (const std::optional<std::size_t> chosen = bestFit(fits)) {
    console.errf(
        "Notice: Process file %s (%s): its shown layers draw %.0f%% of the shapes; --pdk or "
        "--process chooses another.\n",
        pdks[*chosen], paths[*chosen].c_str(), std::floor(fits[*chosen].drawn * 100));
    std::optional<ChosenProcess> process = read(paths[*chosen]);
    // read loads the file again, since the scoring tables are gone by now, and marks it as named;
    // the mark is taken back because the file was chosen by its fit.
    if (process) process->named = false;
    return process;
  }
  console.errf(
      "Notice: No shipped process file covers most of the shapes (%s%.0f%% at most); the "
      "layers are stacked as layrender-process starts them: --process FILE gives the real "
      "stack.\n",
      anyShipped ? "" : "none found, ", std::floor(best * 100));
  LayerTable table = LayerTable::fromText(starterProcessFile(census, "the layout"), settings);
  if (!table.isValid() || table.layerCount() == 0) {
    console.err("Error: The layout draws on no layer; no picture.\n");
    return std::nullopt;
  }
  return ChosenProcess{std::move(table), "layrender-process's starter", false};
}
