/*
 * Resolves a relative path under a directory one component at a time. lstat spots symbolic links
 * and realpath resolves them. A link that leads outside the directory's real path, dangles, or is
 * refused by the caller's filter ends the walk with an error. The first missing component ends the
 * walk with success, and the remaining components are appended unresolved.
 */
#include "contained_path.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillstead::file_io {
namespace {

using Reason = ContainedPathError::Reason;

ContainedPathError system_error(int error_number) {
  return ContainedPathError{Reason::system, {}, {}, error_number};
}

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

std::filesystem::path link_text(const std::filesystem::path& link) {
  std::vector<char> buffer(static_cast<std::size_t>(PATH_MAX) + 1);
  // readlink writes no terminator, so the text is built from the returned length; a failure yields
  // an empty path.
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  return length < 0
             ? std::filesystem::path()
             : std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

bool names_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Result<std::filesystem::path, int> real_path(const std::filesystem::path& path) {
  // With a null buffer realpath allocates the result with malloc, which FreeDeleter frees.
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) {
    return fail(errno);
  }
  return std::filesystem::path(resolved.get());
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& directory) {
  const std::string& inner = path.native();
  const std::string& outer = directory.native();
  if (inner.compare(0, outer.size(), outer) != 0) {
    return false;
  }
  // For outer "/a/b", "/a/bc" shares the prefix but its next character is 'c', so it is rejected,
  // while "/a/b/c" is accepted; outer "/" accepts any absolute path.
  return inner.size() == outer.size() || outer == "/" || inner[outer.size()] == '/';
}

Result<std::filesystem::path, ContainedPathError>
resolve_contained(const std::filesystem::path& directory, const std::filesystem::path& relative,
                  const LinkFilter& follow) {
  // Links are judged against the canonical directory, so a directory reached through a link still
  // compares correctly.
  auto top = real_path(directory);
  if (!top) {
    return fail(system_error(top.error()));
  }
  std::filesystem::path current = *top;
  std::filesystem::path walked; // the components passed so far, relative to the directory
  auto component = relative.begin();
  while (component != relative.end()) {
    const std::filesystem::path next = current / *component;
    walked /= *component;
    ++component;
    const bool last = component == relative.end();
    struct stat info {};
    // lstat examines the link itself rather than what it points to.
    if (::lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        return fail(system_error(errno));
      }
      // Nothing is here yet: what remains will be created inside `current`.
      std::filesystem::path rest = next;
      for (; component != relative.end(); ++component) {
        rest /= *component;
      }
      return rest;
    }
    if (S_ISLNK(info.st_mode)) {
      auto resolved = real_path(next);
      if (!resolved) {
        if (resolved.error() == ENOENT) {
          return fail(ContainedPathError{Reason::dangling, walked, link_text(next), 0});
        }
        return fail(system_error(resolved.error()));
      }
      // Containment is checked before the filter, so `follow` only ever sees targets inside.
      if (!is_within(*resolved, *top)) {
        return fail(ContainedPathError{Reason::leads_outside, walked, *resolved, 0});
      }
      if (follow) {
        // A link to the directory itself gives ".".
        const std::filesystem::path inside = resolved->lexically_relative(*top);
        if (!follow(walked, inside)) {
          return fail(ContainedPathError{Reason::refused, walked, inside, 0});
        }
      }
      current = *resolved;
    } else {
      current = next;
    }
    // Only components before the last must be directories. The resolved place is tested, so a link
    // to a directory passes.
    if (!last && !names_directory(current)) {
      ContainedPathError error = system_error(ENOTDIR);
      error.link = walked;
      return fail(std::move(error));
    }
  }
  return current;
}

} // namespace quillstead::file_io
