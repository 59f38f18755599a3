#include "glob_walk.hpp"

#include "utf8.hpp"

// The walk keeps a stack of candidate paths, each with the index of the pattern
// component it still has to meet. A component without wildcards is looked up
// directly, so directories outside the pattern's literal prefix are never
// listed. A component with wildcards lists the directory, sorts the entries by
// name and pushes them in reverse, so they pop in ascending order and everything
// below an entry comes before the entries after it.
//
// A "**" component first puts a directory's entries back on the stack under the
// same "**" and then tries the directory itself against the components after
// it, which makes "**" match any number of directories, none included.
//
// A symbolic link back to a directory that is already being walked would make
// "**" descend forever (until the system's own limit on links in one path, after
// exponentially many paths). The walk remembers the device and inode of every
// directory it has listed on the way down and reports such a directory as
// unreadable with ELOOP instead of entering it again.

#include "file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <iterator>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace quillstead::glob {
namespace {

constexpr std::size_t k_matched = std::numeric_limits<std::size_t>::max();

struct DirectoryId {
  dev_t device;
  ino_t inode;
};

// One directory listed on the way down to a candidate; the chain ends at the
// first directory listed.
struct ListedDirectory {
  DirectoryId id;
  std::shared_ptr<const ListedDirectory> parent;
};

using Lineage = std::shared_ptr<const ListedDirectory>;

bool lineage_contains(const Lineage& lineage, DirectoryId id) {
  for (const ListedDirectory* directory = lineage.get(); directory != nullptr;
       directory = directory->parent.get()) {
    if (directory->id.device == id.device && directory->id.inode == id.inode) {
      return true;
    }
  }
  return false;
}

// Entries of the current directory "." are named without a "./" prefix.
std::string join(const std::string& directory, std::string_view name) {
  if (directory == ".") {
    return std::string(name);
  }
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

std::string_view file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string read_error_message(const std::string& path, int error_number) {
  return "attempting to read `" + utf8::to_valid(path) +
         "` resulted in an error: " + file_io::os_error_text(error_number);
}

WalkError syntax_error(std::size_t position, const std::string& reason) {
  return WalkError{"Pattern syntax error near position " + std::to_string(position) + ": " +
                   reason};
}

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

struct GlobWalk::Candidate {
  std::string path;
  std::size_t component = 0; // k_matched once the path is known to match
  bool is_directory = false;
  Lineage lineage;   // directories listed on the way here, nearest first
  std::string error; // when not empty, reported in place of a path
};

GlobWalk::GlobWalk() = default;
GlobWalk::GlobWalk(GlobWalk&&) noexcept = default;
GlobWalk& GlobWalk::operator=(GlobWalk&&) noexcept = default;
GlobWalk::~GlobWalk() = default;

Result<GlobWalk, WalkError> start_walk(const std::filesystem::path& root,
                                       std::string_view pattern) {
  const bool absolute = !pattern.empty() && pattern.front() == '/';
  const std::string& root_text = root.native();
  std::string base = "/";
  std::size_t offset = 0; // characters before the pattern in the joined text
  if (!absolute) {
    base = root_text.empty() ? std::string(".") : root_text;
    const bool needs_separator = !root_text.empty() && root_text.back() != '/';
    offset = utf8::count_characters(root_text) + (needs_separator ? 1 : 0);
  }

  auto whole = Pattern::compile(pattern);
  if (!whole) {
    return fail(syntax_error(offset + whole.error().position, whole.error().message));
  }

  GlobWalk walk;
  std::size_t start = 0;
  std::size_t start_characters = 0;
  while (start <= pattern.size()) {
    const std::size_t slash = std::min(pattern.find('/', start), pattern.size());
    const std::string_view text = pattern.substr(start, slash - start);
    if (!text.empty()) {
      auto component = Pattern::compile(text);
      if (!component) {
        // A set that spans a "/" is whole in the pattern but not in a component.
        return fail(syntax_error(offset + start_characters + component.error().position,
                                 component.error().message));
      }
      walk.m_components.push_back(std::move(*component));
    }
    start_characters += utf8::count_characters(text) + 1;
    start = slash + 1;
  }
  walk.m_directories_only = !pattern.empty() && pattern.back() == '/';

  GlobWalk::Candidate origin{base, 0, is_directory(base), nullptr, {}};
  if (walk.m_components.empty()) {
    if (origin.is_directory) {
      origin.component = k_matched;
      walk.m_pending.push_back(std::move(origin));
    }
  } else {
    walk.descend(0, std::move(origin));
  }
  return walk;
}

std::optional<Result<std::filesystem::path, WalkError>> GlobWalk::next() {
  while (!m_pending.empty()) {
    Candidate candidate = std::move(m_pending.back());
    m_pending.pop_back();
    if (!candidate.error.empty()) {
      return Result<std::filesystem::path, WalkError>(fail(WalkError{std::move(candidate.error)}));
    }
    if (candidate.component == k_matched) {
      if (accepts_final(candidate)) {
        return std::filesystem::path(std::move(candidate.path));
      }
      continue;
    }

    std::size_t index = candidate.component;
    const std::size_t last_component = m_components.size() - 1;
    if (m_components[index].is_recursive_component()) {
      std::size_t last_recursive = index;
      while (last_recursive < last_component &&
             m_components[last_recursive + 1].is_recursive_component()) {
        ++last_recursive;
      }
      if (candidate.is_directory) {
        fill(last_recursive, candidate);
        if (last_recursive == last_component) {
          return std::filesystem::path(std::move(candidate.path));
        }
      } else if (last_recursive == last_component) {
        continue;
      }
      index = last_recursive + 1;
    }

    const std::string_view name = file_name(candidate.path);
    if (!utf8::is_valid(name) || !m_components[index].matches(name)) {
      continue;
    }
    if (index == last_component) {
      if (accepts_final(candidate)) {
        return std::filesystem::path(std::move(candidate.path));
      }
    } else {
      descend(index + 1, std::move(candidate));
    }
  }
  return std::nullopt;
}

void GlobWalk::fill(std::size_t component, const Candidate& parent) {
  if (m_components[component].is_literal()) {
    fill_literal(component, parent);
  } else if (parent.is_directory) {
    fill_listing(component, parent);
  }
}

void GlobWalk::add(std::size_t component, Candidate&& found) {
  if (component + 1 == m_components.size()) {
    found.component = k_matched;
    m_pending.push_back(std::move(found));
  } else {
    descend(component + 1, std::move(found));
  }
}

void GlobWalk::descend(std::size_t component, Candidate&& directory) {
  fill(component, directory);
  // A final "**" also matches no directory at all, so the directory itself is
  // a result, and it comes before everything below it.
  const bool only_recursive_left =
      std::all_of(m_components.begin() + static_cast<std::ptrdiff_t>(component),
                  m_components.end(), [](const Pattern& c) { return c.is_recursive_component(); });
  if (only_recursive_left && directory.is_directory) {
    directory.component = k_matched;
    m_pending.push_back(std::move(directory));
  }
}

void GlobWalk::fill_literal(std::size_t component, const Candidate& parent) {
  const std::string& name = m_components[component].text();
  std::string path = join(parent.path, name);
  if (name == "." || name == "..") {
    if (parent.is_directory) {
      // ".." leaves the directories listed so far, so their chain starts anew.
      Lineage lineage = name == "." ? parent.lineage : nullptr;
      add(component, Candidate{std::move(path), 0, true, std::move(lineage), {}});
    }
    return;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    const bool directory = S_ISDIR(info.st_mode);
    add(component, Candidate{std::move(path), 0, directory, parent.lineage, {}});
  } else if (::lstat(path.c_str(), &info) == 0) {
    add(component, Candidate{std::move(path), 0, false, parent.lineage, {}});
  }
}

void GlobWalk::fill_listing(std::size_t component, const Candidate& parent) {
  const auto push_error = [&](int error_number) {
    m_pending.push_back(
        Candidate{{}, 0, false, nullptr, read_error_message(parent.path, error_number)});
  };
  std::unique_ptr<DIR, DirCloser> directory(::opendir(parent.path.c_str()));
  if (!directory) {
    push_error(errno);
    return;
  }
  struct stat info {};
  if (::fstat(::dirfd(directory.get()), &info) != 0) {
    push_error(errno);
    return;
  }
  const DirectoryId id{info.st_dev, info.st_ino};
  // Only "**" can descend without end; other components are bounded by the pattern.
  if (m_components[component].is_recursive_component() && lineage_contains(parent.lineage, id)) {
    push_error(ELOOP);
    return;
  }
  const Lineage lineage =
      std::make_shared<const ListedDirectory>(ListedDirectory{id, parent.lineage});

  std::vector<Candidate> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) {
        push_error(errno);
        return;
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    std::string path = join(parent.path, name);
    // The entry's own type saves a stat, except for links, which are followed.
    bool directory_entry = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      directory_entry = is_directory(path);
    }
    entries.push_back(Candidate{std::move(path), component, directory_entry, lineage, {}});
  }
  // Paths share the directory prefix, so their order is the order of the names.
  std::sort(entries.begin(), entries.end(),
            [](const Candidate& left, const Candidate& right) { return left.path > right.path; });
  m_pending.insert(m_pending.end(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
}

bool GlobWalk::accepts_final(const Candidate& candidate) const {
  return !m_directories_only || candidate.is_directory;
}

} // namespace quillstead::glob
