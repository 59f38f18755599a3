/*
 * Finds a user's name and home folder in passwd-format text, which is scanned line by line and
 * split at every colon. The first line with at least six fields whose third field is exactly the
 * user id in decimal gives the result. find_user_account supplies the text of /etc/passwd and
 * turns a failed read into nothing.
 */
#include "user_account.hpp"

#include "file_io.hpp"

#include <charconv>
#include <string_view>
#include <vector>

namespace quillstead::user_account {
namespace {

// Always at least one field: a line with no colon, even an empty one, is a single field.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t colon = line.find(':');
    fields.push_back(line.substr(0, colon));
    if (colon == std::string_view::npos) {
      return fields;
    }
    line.remove_prefix(colon + 1);
  }
}

bool names_user(std::string_view field, uid_t user) {
  uid_t value = 0;
  // The whole field must be digits, so "12abc" does not name user 12; an out-of-range number fails
  // too.
  const auto parsed = std::from_chars(field.data(), field.data() + field.size(), value);
  return parsed.ec == std::errc() && parsed.ptr == field.data() + field.size() && !field.empty() &&
         value == user;
}

} // namespace

std::optional<UserAccount> find_user_account_in(std::string_view passwd_text, uid_t user) {
  constexpr std::size_t k_uid = 2;
  constexpr std::size_t k_home = 5;
  while (!passwd_text.empty()) {
    const std::size_t end = passwd_text.find('\n');
    const std::string_view line = passwd_text.substr(0, end);
    passwd_text.remove_prefix(end == std::string_view::npos ? passwd_text.size() : end + 1);
    const std::vector<std::string_view> fields = fields_of(line);
    // The home is field five, so the shell may be missing.
    if (fields.size() > k_home && names_user(fields[k_uid], user)) {
      return UserAccount{std::string(fields[0]), std::string(fields[k_home])};
    }
  }
  return std::nullopt;
}

std::optional<UserAccount> find_user_account(uid_t user) {
  auto text = file_io::read_text_file("/etc/passwd");
  if (!text) {
    return std::nullopt;
  }
  return find_user_account_in(*text, user);
}

} // namespace quillstead::user_account
