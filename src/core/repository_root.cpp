#include "repository_root.hpp"

#include "config.hpp"
#include "ownership.hpp"
#include "util/file_io.hpp"
#include "util/utf8.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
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
//
// Each folder is examined through a descriptor of it and the next one opened
// as its "..", never through its path: in a folder whose path is longer than
// PATH_MAX every path fails, and a failure to look must never pass for an
// absent entry. Only the entries that are used are refused for their owner:
// the `.git` that ends the walk and the quillstead.yaml of the root. An
// untrusted `.git` stops the search with an error rather than being passed
// over, as git stops: passing it would move the root to a folder further up,
// which the owner of that `.git` could steer just as well.

namespace quillstead {
namespace {

using file_io::FileDescriptor;

std::string shown(const std::filesystem::path& path) {
  return utf8::backticked(path.native());
}

// An entry of a folder, as lstat describes it: a dangling or looping link
// still counts, so a quillstead.yaml that is one marks its folder as the root
// and loading it reports what is wrong with it, instead of quietly serving the
// setup of a folder further up. A `.git` of any kind (a folder, or the file of
// a linked work tree or submodule) marks the top of a work tree the same way.
Result<std::optional<struct stat>> entry_in(int folder, std::string_view name,
                                            const std::filesystem::path& folder_path) {
  const std::string entry_name(name);
  struct stat info {};
  if (::fstatat(folder, entry_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::optional<struct stat>(info);
  }
  if (errno == ENOENT) {
    return std::optional<struct stat>();
  }
  return fail(Error{"cannot tell whether " + shown(folder_path / name) +
                    " exists: " + file_io::os_error_text(errno)});
}

Result<void> ensure_trusted(int folder, std::string_view name, const struct stat& entry,
                            const std::filesystem::path& folder_path) {
  const std::string entry_name(name);
  return ensure_trusted_owner(folder, entry_name.c_str(), entry, folder_path / name);
}

// The nearest quillstead.yaml met on the way up, and why it may not be used;
// that matters only once the walk shows that it is used.
struct MetConfig {
  std::filesystem::path folder;
  std::optional<Error> refusal;
};

// The root once the walk has ended: `work_tree_top` is the folder holding the
// `.git` met, if any.
Result<RepositoryRoot> chosen_root(const std::filesystem::path& start,
                                   const std::optional<MetConfig>& nearest_config,
                                   const std::optional<std::filesystem::path>& work_tree_top) {
  const bool config_used = nearest_config && (work_tree_top || nearest_config->folder == start);
  if (config_used && nearest_config->refusal) {
    return fail(*nearest_config->refusal);
  }
  if (!work_tree_top) {
    return RepositoryRoot{start, false};
  }
  return RepositoryRoot{config_used ? nearest_config->folder : *work_tree_top, true};
}

Result<RepositoryRoot> search_upwards(FileDescriptor folder, const std::filesystem::path& start) {
  std::optional<MetConfig> nearest_config;
  for (std::filesystem::path path = start;;) {
    TRY_ASSIGN(const auto config, entry_in(folder.get(), k_config_file_name, path));
    if (config && !nearest_config) {
      auto trusted = ensure_trusted(folder.get(), k_config_file_name, *config, path);
      nearest_config = MetConfig{path, std::nullopt};
      if (!trusted) {
        nearest_config->refusal = std::move(trusted.error());
      }
    }
    TRY_ASSIGN(const auto git, entry_in(folder.get(), ".git", path));
    if (git) {
      TRY(ensure_trusted(folder.get(), ".git", *git, path));
      return chosen_root(start, nearest_config, path);
    }
    std::filesystem::path parent = path.parent_path();
    if (parent == path || parent.empty()) {
      return chosen_root(start, nearest_config, std::nullopt);
    }
    FileDescriptor up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up.valid()) {
      return fail(Error{"cannot open the folder above " + shown(path) + ": " +
                        file_io::os_error_text(errno)});
    }
    folder = std::move(up);
    path = std::move(parent);
  }
}

Result<RepositoryRoot> search_from(const std::filesystem::path& start, const char* open_as) {
  FileDescriptor folder(::open(open_as, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    return fail(Error{"cannot open " + shown(start) + ": " + file_io::os_error_text(errno)});
  }
  return search_upwards(std::move(folder), start);
}

} // namespace

Result<RepositoryRoot> find_repository_root(const std::filesystem::path& start) {
  return search_from(start, start.c_str());
}

Result<RepositoryRoot> current_repository_root() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error || current.empty()) {
    current = ".";
  }
  return search_from(current, ".");
}

} // namespace quillstead
