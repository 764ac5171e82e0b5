// A folder made by mkdtemp beside the picture, on its file system, so that the picture it
// holds is renamed into place.
#include "app/render_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/interruption.h"

RenderFolder::~RenderFolder() {
  if (folder_.empty()) return;
  const auto remove = [this] {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  };
  if (interruption_) {
    interruption_->settle(folder_, remove);
  } else {
    remove();
  }
}

bool RenderFolder::create(const std::string& output) {
  const std::filesystem::path beside(output);
  std::string name = ".";  // appended: GCC 12 warns falsely on "." + std::string at -O3
  name += beside.filename().string();
  name += ".render-XXXXXX";
  std::string pattern = (beside.parent_path() / name).string();
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  std::string made;
  const auto make = [&] {
    if (::mkdtemp(text.data()) == nullptr) {
      error_ = errno;
      return false;
    }
    made = text.data();
    return true;
  };
  if (!(interruption_ ? interruption_->make(made, make) : make())) return false;
  folder_ = made;
  return true;
}

std::string RenderFolder::path(const std::string& name) const {
  return (std::filesystem::path(folder_) / name).string();
}
