#include "write_plan.hpp"

#include "util/contained_path.hpp"
#include "util/file_io.hpp"
#include "util/git_directory.hpp"
#include "util/utf8.hpp"
#include "written_paths.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace quillstead {
namespace {

// Long enough for any run that writes a repository's files, short enough that a
// stuck one is reported rather than waited for.
constexpr std::chrono::milliseconds k_lock_wait{10'000};
// A hidden name, and a file that is there only while a command runs: the
// root is the one folder that every command writes (quillstead.yaml), so its
// writers are exactly the users who may create the file there. Inside .git it
// would need a work tree, and one per root where several roots share a tree.
constexpr std::string_view k_lock_file_name = ".quillstead.lock";

std::string shown(const std::filesystem::path& path) {
  return utf8::backticked(path.native());
}

// The root's real path, or the root as given when it has none (resolving then
// fails with the system's text).
std::filesystem::path real_path_of(const std::filesystem::path& root) {
  if (auto resolved = file_io::real_path(root)) {
    return std::move(*resolved);
  }
  return root;
}

// " (process 4242 of user alice: quillstead update)", or nothing.
std::string holder_text(const std::optional<file_io::LockHolder>& holder) {
  if (!holder) {
    return "";
  }
  std::string text = " (process " + std::to_string(holder->pid);
  if (!holder->user.empty()) {
    text += " of user " + utf8::to_valid(holder->user);
  }
  if (!holder->command.empty()) {
    text += ": " + utf8::to_valid(holder->command);
  }
  return text + ")";
}

std::string link_target_text(const std::filesystem::path& link) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(link, error);
  return error ? "" : " to " + shown(target);
}

// Where the plan's writes may go: below the root, through a link only when it
// leads to another place of the same role (written_paths.hpp), and never into
// a git directory, where a file replaced by text breaks the repository or runs
// as a hook.
class WriteGuard {
public:
  explicit WriteGuard(const std::filesystem::path& root)
      : m_root(root), m_real_root(real_path_of(root)),
        m_git_directories(file_io::git_directories(root)) {}

  // The real place `relative` leads to. `folder` is the folder the step creates.
  Result<std::filesystem::path> target(const std::filesystem::path& relative,
                                       const std::filesystem::path& folder) const {
    const auto follow = [this](const std::filesystem::path& link,
                               const std::filesystem::path& target) {
      const auto role = written_role(link);
      return role && role == written_role(target) && !in_git_directory(m_real_root / target);
    };
    auto target = file_io::resolve_contained(m_root, relative, follow);
    if (!target) {
      return fail(refusal(target.error(), folder));
    }
    if (const auto git = in_git_directory(*target)) {
      return fail(Error{shown(relative) + " is inside the git directory " +
                        shown(git->lexically_relative(m_real_root)) + "; nothing was written"});
    }
    return std::move(*target);
  }

private:
  // The git directory that holds `path`, a real path.
  std::optional<std::filesystem::path> in_git_directory(const std::filesystem::path& path) const {
    for (const std::filesystem::path& directory : m_git_directories) {
      if (file_io::is_within(path, directory)) {
        return directory;
      }
    }
    return std::nullopt;
  }

  // `folder` is the folder the step creates. A file in its place makes the
  // creation itself fail with EEXIST, and one further up with ENOTDIR: the
  // checks give the text that the failed creation would have given.
  Error refusal(const file_io::ContainedPathError& error,
                const std::filesystem::path& folder) const {
    using Reason = file_io::ContainedPathError::Reason;
    switch (error.reason) {
    case Reason::leads_outside:
      return Error{shown(error.link) + " leads outside the repository, to " + shown(error.target) +
                   "; nothing was written"};
    case Reason::dangling:
      return Error{shown(error.link) + " is a symbolic link to " + shown(error.target) +
                   ", which does not exist; nothing was written"};
    case Reason::refused:
      return Error{shown(error.link) + refused_because(error.target) + "; nothing was written"};
    case Reason::system:
      break;
    }
    const bool in_place_of_folder = error.error_number == ENOTDIR && error.link == folder;
    return Error{file_io::os_error_text(in_place_of_folder ? EEXIST : error.error_number)};
  }

  std::string refused_because(const std::filesystem::path& target) const {
    if (in_git_directory(m_real_root / target)) {
      return " leads into the git directory, to " + shown(target);
    }
    if (written_role(target)) {
      return " leads to " + shown(target) + ", which quillstead writes for another purpose";
    }
    return " leads to " + shown(target) + ", which quillstead does not write";
  }

  std::filesystem::path m_root;
  std::filesystem::path m_real_root;
  std::vector<std::filesystem::path> m_git_directories;
};

// A file that cannot be replaced by renaming over it: a folder, or a pipe,
// socket or device (renamed over, it would be replaced rather than written).
std::optional<int> unreplaceable(const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

} // namespace

WritePlan::WritePlan(std::filesystem::path root) : m_root(std::move(root)) {}

std::filesystem::path WritePlan::folder_of(const Step& step) {
  return step.text ? step.relative.parent_path() : step.relative;
}

WritePlan::Step* WritePlan::find(const std::filesystem::path& relative) {
  return const_cast<Step*>(std::as_const(*this).find(relative));
}

const WritePlan::Step* WritePlan::find(const std::filesystem::path& relative) const {
  const auto found = std::find_if(m_steps.begin(), m_steps.end(), [&](const Step& step) {
    return step.text && step.relative == relative;
  });
  return found == m_steps.end() ? nullptr : &*found;
}

bool WritePlan::exists(const std::filesystem::path& relative) const {
  return find(relative) != nullptr || file_io::exists(m_root / relative);
}

Result<std::string> WritePlan::read(const std::filesystem::path& relative) const {
  if (const Step* step = find(relative)) {
    return *step->text;
  }
  return file_io::read_text_file(m_root / relative);
}

void WritePlan::write(const std::filesystem::path& relative, std::string text) {
  if (Step* step = find(relative)) {
    step->text = std::move(text);
    return;
  }
  m_steps.push_back(Step{relative, std::move(text)});
}

void WritePlan::create_directories(const std::filesystem::path& relative) {
  m_steps.push_back(Step{relative, std::nullopt});
}

Result<void> WritePlan::check_target(const std::filesystem::path& relative) const {
  TRY(WriteGuard(m_root).target(relative, relative.parent_path()));
  return {};
}

Result<void> WritePlan::commit() const {
  const WriteGuard guard(m_root);
  std::vector<std::filesystem::path> targets;
  targets.reserve(m_steps.size());
  for (const Step& step : m_steps) {
    TRY_ASSIGN(std::filesystem::path target, guard.target(step.relative, folder_of(step)));
    if (auto error = step.text ? unreplaceable(target) : std::nullopt) {
      return fail(Error{file_io::os_error_text(*error)});
    }
    targets.push_back(std::move(target));
  }
  for (std::size_t i = 0; i < m_steps.size(); ++i) {
    const Step& step = m_steps[i];
    const std::filesystem::path folder = step.text ? targets[i].parent_path() : targets[i];
    TRY(file_io::create_directories(folder));
    if (!step.text) {
      continue;
    }
    TRY(file_io::write_file_atomically(targets[i], *step.text));
  }
  return {};
}

Result<file_io::LockFile> lock_repository(const std::filesystem::path& root) {
  auto lock = file_io::take_lock_file(root, std::string(k_lock_file_name), k_lock_wait);
  if (lock) {
    return std::move(*lock);
  }
  const file_io::LockError& error = lock.error();
  if (error.reason == file_io::LockError::Reason::timed_out) {
    return fail(Error{"another quillstead command is still changing this repository after " +
                      std::to_string(k_lock_wait.count() / 1000) + " seconds" +
                      holder_text(error.holder) + "; try again once it has finished"});
  }
  const std::filesystem::path file = root / k_lock_file_name;
  switch (error.error_number) {
  case ELOOP:
    return fail(Error{shown(file) + " is a symbolic link" + link_target_text(file) +
                      "; the repository's lock is never taken through a link. Remove it "
                      "and try again; nothing was written"});
  case EINVAL:
    return fail(Error{shown(file) +
                      " is not a regular file, so it cannot be the "
                      "repository's lock. Remove it and try again; nothing was written"});
  default:
    return fail(Error{file_io::os_error_text(error.error_number)});
  }
}

} // namespace quillstead
