/*
 * Decides whether a file's owner is trusted by this run and builds the refusal message when it is
 * not. find_trusted_users records the effective user and, only for root, the owner of the current
 * folder and the SUDO_UID value. this_run_trusted_users computes that once and caches it.
 * ensure_trusted_owner checks the entry's own owner first and then, for a symbolic link, the owner
 * of what it leads to.
 */
#include "ownership.hpp"

#include "util/user_account.hpp"
#include "util/utf8.hpp"

#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace quillstead {
namespace {

constexpr uid_t k_root = 0;

// Accepts only text made wholly of decimal digits that fits uid_t: "1000" gives 1000, while "",
// "12a" or an overflowing value give no id. The value (uid_t)-1 is rejected as well.
std::optional<uid_t> user_id_of(const char* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  const std::string_view digits(text);
  uid_t value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      value == static_cast<uid_t>(-1)) {
    return std::nullopt;
  }
  return value;
}

TrustedUsers find_trusted_users() {
  TrustedUsers users;
  users.effective_user = ::geteuid();
  // A non-root run trusts only itself and root, so the extra users stay unset.
  if (users.effective_user != k_root) {
    return users;
  }
  // The start folder is examined through "." on first use; if stat fails, no folder owner is
  // added.
  if (struct stat start{}; ::stat(".", &start) == 0) {
    users.start_folder_owner = start.st_uid;
  }
  users.sudo_user = user_id_of(std::getenv("SUDO_UID"));
  return users;
}

// "user, alice (uid 1000)," or "user (uid 1000)," for an id with no local account.
std::string owner_text(uid_t owner) {
  const std::string id = "(uid " + std::to_string(owner) + ")";
  const auto account = user_account::find_user_account(owner);
  return account ? "user, " + utf8::to_valid(account->name) + " " + id + "," : "user " + id + ",";
}

// `linked` is what a link at `shown` leads to ("a file", "a folder"), or null.
Error untrusted(const std::filesystem::path& shown, uid_t owner, const char* linked) {
  const std::string what =
      linked == nullptr ? "belongs" : "leads to " + std::string(linked) + " that belongs";
  return Error{utf8::backticked(shown.native()) + " " + what + " to another " + owner_text(owner) +
               " so it is not used; if you trust it, take ownership of it (chown) or "
               "run quillstead as that user"};
}

} // namespace

const TrustedUsers& this_run_trusted_users() {
  static const TrustedUsers users = find_trusted_users();
  return users;
}

bool trusts_owner(const TrustedUsers& users, uid_t owner) {
  if (owner == k_root || owner == users.effective_user) {
    return true;
  }
  return users.effective_user == k_root &&
         (owner == users.start_folder_owner || owner == users.sudo_user);
}

Result<void> ensure_trusted_owner(int folder, const char* name, const struct stat& entry,
                                  const std::filesystem::path& shown) {
  const TrustedUsers& users = this_run_trusted_users();
  if (!trusts_owner(users, entry.st_uid)) {
    return fail(untrusted(shown, entry.st_uid, nullptr));
  }
  // Flags 0 make fstatat follow the link; a link that leads nowhere fails the call and is judged
  // by its own owner alone.
  struct stat target {};
  if (S_ISLNK(entry.st_mode) && ::fstatat(folder, name, &target, 0) == 0 &&
      !trusts_owner(users, target.st_uid)) {
    return fail(untrusted(shown, target.st_uid, S_ISDIR(target.st_mode) ? "a folder" : "a file"));
  }
  return {};
}

} // namespace quillstead
