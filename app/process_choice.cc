// The shipped process files' folders and the share of a stream's shapes a process file covers.
#include "app/process_choice.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

std::vector<std::string> processFolders(const std::string& executablePath,
                                        const std::string& sourceFolder) {
  std::vector<std::string> folders;
  if (!executablePath.empty()) {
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
    if (std::filesystem::is_regular_file(file, error)) return file.string();
  }
  return std::nullopt;
}

double shapeCoverage(const LayerCensus& census, const LayerTable& table) {
  double shapes = 0;
  double covered = 0;
  for (const LayerUse& use : census.uses) {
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
    if (def && def->show != 0) drawn += count;
  }
  return shapes > 0 ? drawn / shapes : 0;
}

std::optional<std::size_t> bestFit(const std::vector<ProcessFit>& fits) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < fits.size(); ++i) {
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
    std::snprintf(share, sizeof share, "%.0f%%", std::floor(drawn * 100));
  }
  return "Notice: " + name + " draws " + share +
         " of the layout's shapes; the others lie on its hidden layers or on none of its "
         "layers: --pdk or --process chooses another file.\n";
}
