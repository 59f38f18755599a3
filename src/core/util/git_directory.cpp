#include "git_directory.hpp"

#include "contained_path.hpp"
#include "file_io.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace quillstead::file_io {
namespace {

constexpr std::string_view k_gitdir_prefix = "gitdir: ";

// The path on the file's first line after "gitdir: ", as git reads it: the
// line's end, with any carriage return or trailing blanks, is not part of it.
std::optional<std::filesystem::path> named_gitdir(const std::filesystem::path& file) {
  auto text = read_text_file(file);
  if (!text || !text->starts_with(k_gitdir_prefix)) {
    return std::nullopt;
  }
  std::string_view line = std::string_view(*text).substr(k_gitdir_prefix.size());
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  if (line.empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(std::string(line));
}

} // namespace

std::vector<std::filesystem::path> git_directories(const std::filesystem::path& root) {
  const auto real_root = real_path(root);
  const auto real_entry = real_path(root / ".git");
  if (!real_root || !real_entry) {
    return {};
  }
  std::vector<std::filesystem::path> directories{*real_entry};
  struct stat info {};
  if (::stat(real_entry->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return directories;
  }
  if (const auto named = named_gitdir(*real_entry)) {
    const std::filesystem::path place = named->is_absolute() ? *named : *real_root / *named;
    const auto real_place = real_path(place);
    directories.push_back(real_place ? *real_place : place.lexically_normal());
  }
  return directories;
}

} // namespace quillstead::file_io
