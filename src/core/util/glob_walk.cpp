#include "glob_walk.hpp"

#include "utf8.hpp"

// The pattern is split at "/" into components, and a position is the index of
// the component that the next name on a path has to meet; the position one past
// the last component means the whole pattern is met. A path is a result when it
// has reached that end, or, for a directory, a run of "**" that closes the
// pattern (a final "**" matches the directory itself, so it comes first).
//
// The walk is depth-first over directories, and each directory is visited once
// per walk with the set of positions active there, however many ways of
// matching lead to it. Its entries are sorted by name and each one is matched
// against every active position; an entry carries the union of the positions it
// reaches, and everything below an entry comes before the entries after it. A
// "**" keeps its position for every entry below it and also lets the component
// after it meet the same entries, which makes "**" match any number of
// directories, none included. So the work is bounded by entries times
// components, and a path is produced at most once, however many "**" could
// claim it.
//
// A directory whose active components are all literal is not listed: each name
// is looked up directly, so directories outside the pattern's literal prefix are
// never read. "." and ".." are always looked up, as no listing holds them.
//
// Symbolic links make one directory reachable by many paths, and under "**" a
// tree of links fans out exponentially. Directories are told apart by device
// and inode: a directory already entered under "**" is not entered again at the
// same positions, so a second path to it adds nothing. A directory that is
// still on the way down to it (a link back to an ancestor) is different: it is
// reported as unreadable with ELOOP, as the system would after following the
// cycle to its limit, and only the components that bound the depth go on there.

#include "file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillstead::glob {
namespace {

// Component indexes in ascending order, each once.
using Positions = std::vector<std::uint32_t>;

void add_position(Positions& positions, std::uint32_t position) {
  const auto at = std::lower_bound(positions.begin(), positions.end(), position);
  if (at == positions.end() || *at != position) {
    positions.insert(at, position);
  }
}

bool has_position(const Positions& positions, std::uint32_t position) {
  return std::binary_search(positions.begin(), positions.end(), position);
}

struct DirectoryId {
  dev_t device;
  ino_t inode;
  bool operator==(const DirectoryId&) const = default;
};

struct DirectoryIdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<ino_t>{}(id.inode) * 31 + std::hash<dev_t>{}(id.device);
  }
};

// A path found in a directory, with the positions it reached.
struct Entry {
  std::string path;
  Positions positions;
  bool is_directory = false;
  // Reached through "..": the directories walked so far no longer lie above it.
  bool leaves_descent = false;
};

// A directory being walked; the walk is a stack of these.
struct Frame {
  std::vector<Entry> entries; // sorted by name
  std::size_t next_entry = 0;
  std::string error; // reported before the entries
  std::optional<DirectoryId> listed_id;
  // Index of the first frame of the descent that encloses this directory.
  std::size_t descent_begin = 0;
};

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

// Whether a path leads to a directory; the error number when the system
// could not tell, which the walk reports rather than take for "no directory".
// Nothing there (or a link to nothing, or a loop of links) is simply no
// directory: the file reader reports it if the path is read.
struct DirectoryCheck {
  bool is_directory = false;
  int error_number = 0;
};

DirectoryCheck check_directory(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    return {S_ISDIR(info.st_mode), 0};
  }
  const int error = errno;
  const bool absent = error == ENOENT || error == ENOTDIR || error == ELOOP;
  return {false, absent ? 0 : error};
}

bool is_dot_name(const Pattern& component) {
  return component.is_literal() && (component.text() == "." || component.text() == "..");
}

std::string read_error_message(const std::string& path, int error_number) {
  return "attempting to read `" + utf8::to_valid(path) +
         "` resulted in an error: " + file_io::os_error_text(error_number);
}

// A frame reports one error: the first that happened in it.
void keep_first(std::string& error, std::string message) {
  if (error.empty()) {
    error = std::move(message);
  }
}

Error syntax_error(std::size_t position, const std::string& reason) {
  return Error{"Pattern syntax error near position " + std::to_string(position) + ": " + reason};
}

struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

struct GlobWalk::State {
  std::vector<Pattern> components;
  // For each position, whether only "**" components follow it (true at the end).
  std::vector<bool> only_recursive_from;
  bool directories_only = false;
  std::vector<Frame> frames;
  // The positions at which each directory was entered under "**".
  std::unordered_map<DirectoryId, Positions, DirectoryIdHash> entered;

  std::uint32_t end() const { return static_cast<std::uint32_t>(components.size()); }
  bool is_recursive(std::uint32_t position) const {
    return components[position].is_recursive_component();
  }

  std::optional<Result<std::filesystem::path>> next();
  bool is_result(const Entry& entry) const;
  Positions active_positions(const Positions& reached) const;
  Positions bounded_positions(const Positions& reached) const;
  Positions positions_after(const Positions& active, std::string_view name) const;
  bool can_lead_to_result(const Entry& entry) const;
  void enter(const Entry& directory);
  bool is_on_descent(DirectoryId id, std::size_t descent_begin) const;
  bool mark_entered(DirectoryId id, Positions& active);
  void list(const Entry& directory, Positions active, Frame& frame);
  void look_up(const Entry& directory, const Positions& active, bool dots_only,
               std::vector<Entry>& entries, std::string& error) const;
};

GlobWalk::GlobWalk(std::unique_ptr<State> state) : m_state(std::move(state)) {}
GlobWalk::GlobWalk(GlobWalk&&) noexcept = default;
GlobWalk& GlobWalk::operator=(GlobWalk&&) noexcept = default;
GlobWalk::~GlobWalk() = default;

Result<GlobWalk> start_walk(const std::filesystem::path& root, std::string_view pattern) {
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

  auto state = std::make_unique<GlobWalk::State>();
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
      state->components.push_back(std::move(*component));
    }
    start_characters += utf8::count_characters(text) + 1;
    start = slash + 1;
  }
  state->directories_only = !pattern.empty() && pattern.back() == '/';
  state->only_recursive_from.assign(state->components.size() + 1, true);
  for (std::size_t i = state->components.size(); i-- > 0;) {
    state->only_recursive_from[i] =
        state->only_recursive_from[i + 1] && state->components[i].is_recursive_component();
  }

  // The walk starts from a frame whose one entry is the base, at the first
  // component; a base that is no directory holds nothing to match.
  Frame& top = state->frames.emplace_back();
  const DirectoryCheck base_check = check_directory(base);
  if (base_check.is_directory) {
    top.entries.push_back(Entry{base, {0}, true, false});
  } else if (base_check.error_number != 0) {
    top.error = read_error_message(base, base_check.error_number);
  }
  return GlobWalk(std::move(state));
}

std::optional<Result<std::filesystem::path>> GlobWalk::next() {
  return m_state->next();
}

std::optional<Result<std::filesystem::path>> GlobWalk::State::next() {
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (!frame.error.empty()) {
      Error error{std::move(frame.error)};
      frame.error.clear();
      return Result<std::filesystem::path>(fail(std::move(error)));
    }
    if (frame.next_entry == frame.entries.size()) {
      frames.pop_back();
      continue;
    }
    Entry entry = std::move(frame.entries[frame.next_entry++]);
    const bool result = is_result(entry);
    if (entry.is_directory) {
      enter(entry); // the entry itself still comes before what is below it
    }
    if (result) {
      return std::filesystem::path(std::move(entry.path));
    }
  }
  return std::nullopt;
}

bool GlobWalk::State::is_result(const Entry& entry) const {
  if (directories_only && !entry.is_directory) {
    return false;
  }
  return std::any_of(entry.positions.begin(), entry.positions.end(), [&](std::uint32_t position) {
    return position == end() || (entry.is_directory && only_recursive_from[position]);
  });
}

// The positions whose components meet the names inside a directory that reached
// these: each one, and after a "**" also the next, which it lets match nothing.
Positions GlobWalk::State::active_positions(const Positions& reached) const {
  Positions active;
  for (std::uint32_t position : reached) {
    for (; position < end(); ++position) {
      add_position(active, position);
      if (!is_recursive(position)) {
        break;
      }
    }
  }
  return active;
}

// The reached positions that can only go deeper by as many names as the pattern
// spells out, which a cycle of links cannot stretch.
Positions GlobWalk::State::bounded_positions(const Positions& reached) const {
  Positions bounded;
  for (std::uint32_t position : reached) {
    if (position < end() && !is_recursive(position)) {
      bounded.push_back(position);
    }
  }
  return bounded;
}

// The positions that a listed entry of this name reaches.
Positions GlobWalk::State::positions_after(const Positions& active, std::string_view name) const {
  Positions reached;
  const bool valid_name = utf8::is_valid(name);
  for (std::uint32_t position : active) {
    const Pattern& component = components[position];
    if (component.is_recursive_component()) {
      add_position(reached, position);
    } else if (!is_dot_name(component) && valid_name && component.matches(name)) {
      add_position(reached, position + 1);
    }
  }
  return reached;
}

// A file ends its path: it can only be a result itself.
bool GlobWalk::State::can_lead_to_result(const Entry& entry) const {
  return entry.is_directory || has_position(entry.positions, end());
}

void GlobWalk::State::enter(const Entry& directory) {
  const Positions active = active_positions(directory.positions);
  if (active.empty()) {
    return;
  }
  Frame frame;
  frame.descent_begin = directory.leaves_descent ? frames.size() : frames.back().descent_begin;
  const bool needs_listing = std::any_of(active.begin(), active.end(), [&](std::uint32_t position) {
    return !components[position].is_literal();
  });
  if (needs_listing) {
    list(directory, active, frame);
  } else {
    look_up(directory, active, false, frame.entries, frame.error);
  }
  std::sort(frame.entries.begin(), frame.entries.end(),
            [](const Entry& left, const Entry& right) { return left.path < right.path; });
  // Two literal components of one name find one entry.
  for (std::size_t i = 1; i < frame.entries.size();) {
    if (frame.entries[i].path == frame.entries[i - 1].path) {
      for (std::uint32_t position : frame.entries[i].positions) {
        add_position(frame.entries[i - 1].positions, position);
      }
      frame.entries.erase(frame.entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (!frame.entries.empty() || !frame.error.empty()) {
    frames.push_back(std::move(frame));
  }
}

bool GlobWalk::State::is_on_descent(DirectoryId id, std::size_t descent_begin) const {
  for (std::size_t i = descent_begin; i < frames.size(); ++i) {
    if (frames[i].listed_id == id) {
      return true;
    }
  }
  return false;
}

// Keeps in `active` only the positions at which the directory was not entered
// yet and records them; false when none is left.
bool GlobWalk::State::mark_entered(DirectoryId id, Positions& active) {
  Positions& earlier = entered[id];
  Positions fresh;
  for (std::uint32_t position : active) {
    if (!has_position(earlier, position)) {
      fresh.push_back(position);
    }
  }
  for (std::uint32_t position : fresh) {
    add_position(earlier, position);
  }
  active = std::move(fresh);
  return !active.empty();
}

void GlobWalk::State::list(const Entry& directory, Positions active, Frame& frame) {
  // "." and ".." are never listed, and a directory that cannot be listed may
  // still be searched for the names the pattern spells out.
  std::unique_ptr<DIR, DirCloser> handle(::opendir(directory.path.c_str()));
  struct stat info {};
  if (!handle || ::fstat(::dirfd(handle.get()), &info) != 0) {
    frame.error = read_error_message(directory.path, errno);
    look_up(directory, active, false, frame.entries, frame.error);
    return;
  }
  const DirectoryId id{info.st_dev, info.st_ino};
  const auto recursive = [&](std::uint32_t position) { return is_recursive(position); };
  if (std::any_of(active.begin(), active.end(), recursive)) {
    if (is_on_descent(id, frame.descent_begin)) {
      frame.error = read_error_message(directory.path, ELOOP);
      active = bounded_positions(directory.positions);
      if (active.empty()) {
        return;
      }
    } else if (!mark_entered(id, active)) {
      return;
    }
  }
  frame.listed_id = id;
  look_up(directory, active, true, frame.entries, frame.error);

  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* found = ::readdir(handle.get());
    if (found == nullptr) {
      if (errno != 0) {
        frame.error = read_error_message(directory.path, errno);
        return;
      }
      break;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    Positions reached = positions_after(active, name);
    if (reached.empty()) {
      continue;
    }
    Entry entry{join(directory.path, name), std::move(reached), found->d_type == DT_DIR, false};
    // The entry's own type saves a stat, except for links, which are followed.
    if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN) {
      const DirectoryCheck check = check_directory(entry.path);
      if (check.error_number != 0) {
        keep_first(frame.error, read_error_message(entry.path, check.error_number));
        continue;
      }
      entry.is_directory = check.is_directory;
    }
    if (can_lead_to_result(entry)) {
      entries.push_back(std::move(entry));
    }
  }
  frame.entries.insert(frame.entries.end(), std::make_move_iterator(entries.begin()),
                       std::make_move_iterator(entries.end()));
}

void GlobWalk::State::look_up(const Entry& directory, const Positions& active, bool dots_only,
                              std::vector<Entry>& entries, std::string& error) const {
  for (std::uint32_t position : active) {
    const Pattern& component = components[position];
    if (!component.is_literal() || (dots_only && !is_dot_name(component))) {
      continue;
    }
    const std::string& name = component.text();
    Entry entry{join(directory.path, name), {position + 1}, false, name == ".."};
    if (is_dot_name(component)) {
      entry.is_directory = true;
    } else {
      struct stat info {};
      if (::stat(entry.path.c_str(), &info) == 0) {
        entry.is_directory = S_ISDIR(info.st_mode);
      } else if (::lstat(entry.path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
          keep_first(error, read_error_message(entry.path, errno));
        }
        continue; // nothing there, not even a dangling link
      }
    }
    if (can_lead_to_result(entry)) {
      entries.push_back(std::move(entry));
    }
  }
}

} // namespace quillstead::glob
