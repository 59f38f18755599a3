/*
 * Refuses to set up quillstead in the user's home folder. The home is taken from HOME when it is
 * set and non-empty, and otherwise from the effective user's account. It is compared with the
 * target folder by device and inode, so another path to the same folder still matches. A folder
 * inside a git work tree is never refused.
 */
#include "home_folder.hpp"

#include "util/user_account.hpp"
#include "util/utf8.hpp"

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quillstead {
namespace {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  if (auto account = user_account::find_user_account(::geteuid());
      account && !account->home.empty()) {
    return std::filesystem::path(account->home);
  }
  return std::nullopt;
}

// Any stat failure, such as a missing folder, counts as not the same, so a refusal needs both
// paths to exist.
bool same_folder(const std::filesystem::path& one, const std::filesystem::path& other) {
  struct stat first {};
  struct stat second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

Result<void> refuse_home_folder(const std::filesystem::path& folder, bool in_work_tree) {
  if (in_work_tree) {
    return {};
  }
  const auto home = home_folder();
  if (!home || !same_folder(folder, *home)) {
    return {};
  }
  return fail(Error{
      utf8::backticked(home->native()) +
      " is your home folder, not a project: the agent tools' settings there "
      "(~/.claude/settings.json and the like) apply to every project, so quillstead is not set "
      "up here; run this in a project's folder"});
}

} // namespace quillstead
