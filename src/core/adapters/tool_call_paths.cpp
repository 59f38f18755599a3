#include "adapters/tool_call_paths.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <system_error>
#include <unordered_set>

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

// False for a path that no tool can open: the system refuses one of PATH_MAX
// bytes or more (the count includes the closing NUL) and a name longer than
// NAME_MAX. Such a path is dropped before it is parsed, which would cost far
// more than reading it: a tool call's input may be as long as the agent likes.
bool openable(std::string_view path) {
  if (path.size() >= PATH_MAX) {
    return false;
  }
  for (;;) {
    const std::size_t end = path.find('/');
    if (std::min(end, path.size()) > NAME_MAX) {
      return false;
    }
    if (end == std::string_view::npos) {
      return true;
    }
    path.remove_prefix(end + 1);
  }
}

// The path from `cwd`, normalised lexically, below `root`; failing that, the
// same through the real folders.
std::optional<std::string> parsed_relative(std::string_view written, const fs::path& cwd,
                                           const fs::path& root) {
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

// True when the path is one or more names joined by single "/", none of them
// "." or "..": lexically normal already, and relative.
bool plain_relative(std::string_view path) {
  for (;;) {
    const std::size_t end = path.find('/');
    const std::string_view name = path.substr(0, end);
    if (name.empty() || name == "." || name == "..") {
      return false;
    }
    if (end == std::string_view::npos) {
      return true;
    }
    path.remove_prefix(end + 1);
  }
}

// Makes the written paths of one tool call relative to the root. A path that
// is plain below the root as the root is spelled, or below the starting folder
// when that lies in the root, is cut or joined as text; any other is parsed.
// The result is the same either way, but a patch may name tens of thousands of
// files, and parsing each would cost many times the reading of it.
class RootRelative {
public:
  RootRelative(const fs::path& cwd, const fs::path& root)
      : m_cwd(cwd), m_root(root.lexically_normal()), m_root_text(m_root.generic_string()) {
    if (!m_root_text.ends_with('/')) {
      m_root_text += '/';
    }
    const fs::path normal_cwd = cwd.lexically_normal();
    if (normal_cwd == m_root) {
      m_cwd_text = "";
    } else if (auto inside = below(normal_cwd, m_root); inside && plain_relative(*inside)) {
      m_cwd_text = *inside + '/';
    }
  }

  std::optional<std::string> operator()(std::string_view written) const {
    if (written.empty() || written.find('\0') != std::string_view::npos || !openable(written)) {
      return std::nullopt;
    }
    if (written.starts_with(m_root_text) && plain_relative(written.substr(m_root_text.size()))) {
      return std::string(written.substr(m_root_text.size()));
    }
    if (m_cwd_text && plain_relative(written)) {
      return *m_cwd_text + std::string(written);
    }
    return parsed_relative(written, m_cwd, m_root);
  }

private:
  fs::path m_cwd;
  fs::path m_root;
  std::string m_root_text;               // ends with "/"
  std::optional<std::string> m_cwd_text; // "" or ending with "/"; nothing outside the root
};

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
  const RootRelative relative_to_root(cwd, root);
  // A patch may name tens of thousands of files: each path is looked up once,
  // in a set that views the kept strings, which never move as the room for all
  // of them is reserved at the start.
  std::vector<std::string> relative;
  relative.reserve(paths.size());
  std::unordered_set<std::string_view> seen(paths.size());
  for (const std::string& path : paths) {
    auto inside = relative_to_root(path);
    if (inside && !seen.contains(*inside)) {
      seen.insert(relative.emplace_back(std::move(*inside)));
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
