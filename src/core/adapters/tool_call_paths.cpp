#include "adapters/tool_call_paths.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

namespace quillstead::adapters {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> k_patch_markers = {
    "*** Add File: ", "*** Update File: ", "*** Delete File: ", "*** Move to: "};
constexpr std::string_view k_blanks = " \t\r";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(k_blanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(k_blanks) - first + 1);
}

std::optional<std::string_view> marked_path(std::string_view line) {
  for (const std::string_view marker : k_patch_markers) {
    if (line.starts_with(marker)) {
      return trimmed(line.substr(marker.size()));
    }
  }
  return std::nullopt;
}

// `path` below `root`, both lexically normal; nothing when it is not below it.
std::optional<std::string> below(const fs::path& path, const fs::path& root) {
  const fs::path relative = path.lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") {
    return std::nullopt;
  }
  return relative.generic_string();
}

std::optional<std::string> relative_to_root(std::string_view written, const fs::path& cwd,
                                            const fs::path& root) {
  if (written.empty() || written.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const fs::path whole = (cwd / fs::path(written)).lexically_normal();
  if (auto inside = below(whole, root)) {
    return inside;
  }
  std::error_code ignored;
  const fs::path real = fs::weakly_canonical(whole, ignored);
  if (ignored) {
    return std::nullopt;
  }
  return below(real.lexically_normal(), root);
}

fs::path starting_folder(const std::optional<std::string>& cwd) {
  if (cwd && !cwd->empty() && cwd->front() == '/' && cwd->find('\0') == std::string::npos) {
    return *cwd;
  }
  std::error_code ignored;
  return fs::current_path(ignored);
}

} // namespace

std::vector<std::string> patch_file_paths(std::string_view patch) {
  std::vector<std::string> paths;
  while (!patch.empty()) {
    const std::size_t end = patch.find('\n');
    const std::string_view line = patch.substr(0, end);
    patch = end == std::string_view::npos ? std::string_view{} : patch.substr(end + 1);
    if (const auto path = marked_path(line)) {
      paths.emplace_back(*path);
    }
  }
  return paths;
}

std::vector<std::string> repository_relative_paths(const std::vector<std::string>& paths,
                                                   const fs::path& cwd, const fs::path& root) {
  const fs::path normal_root = root.lexically_normal();
  std::vector<std::string> relative;
  for (const std::string& path : paths) {
    auto inside = relative_to_root(path, cwd, normal_root);
    if (inside && std::find(relative.begin(), relative.end(), *inside) == relative.end()) {
      relative.push_back(std::move(*inside));
    }
  }
  return relative;
}

std::vector<std::string> tool_call_paths(const HookInputs& inputs, const fs::path& root) {
  std::vector<std::string> written;
  if (inputs.file_path) {
    written.push_back(*inputs.file_path);
  }
  if (inputs.patch) {
    for (std::string& path : patch_file_paths(*inputs.patch)) {
      written.push_back(std::move(path));
    }
  }
  if (written.empty() || !root.is_absolute()) {
    return {};
  }
  return repository_relative_paths(written, starting_folder(inputs.cwd), root);
}

} // namespace quillstead::adapters
