#include "repository_root.hpp"

#include "config.hpp"

#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>

// The search in one pass from `start` upwards: the first folder that holds the
// configuration is remembered, and the first folder that holds `.git` ends the
// walk. Only then is it known whether there is a work tree at all; without one
// the answer is `start`, so a quillstead.yaml planted in a shared folder above
// (/tmp, /home) never reaches the agent, and a folder with no work tree is
// taken as it is, the way `init` left it.

namespace quillstead {
namespace {

// True when anything is at the path, a dangling or looping link included: such
// a quillstead.yaml still marks its folder as the root, so the command meets it
// and reports what is wrong with it instead of quietly serving the setup of a
// folder further up. A `.git` of any kind (a folder, or the file of a linked
// work tree or submodule) marks the top of a work tree the same way.
bool holds_entry(const std::filesystem::path& folder, std::string_view name) {
  struct stat info {};
  return ::lstat((folder / name).c_str(), &info) == 0;
}

} // namespace

std::filesystem::path find_repository_root(const std::filesystem::path& start) {
  std::filesystem::path nearest_config;
  std::filesystem::path folder = start;
  for (;;) {
    if (nearest_config.empty() && holds_entry(folder, k_config_file_name)) {
      nearest_config = folder;
    }
    if (holds_entry(folder, ".git")) {
      return nearest_config.empty() ? folder : nearest_config;
    }
    std::filesystem::path parent = folder.parent_path();
    if (parent == folder || parent.empty()) {
      return start;
    }
    folder = std::move(parent);
  }
}

std::filesystem::path current_repository_root() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error || current.empty()) {
    return ".";
  }
  return find_repository_root(current);
}

} // namespace quillstead
