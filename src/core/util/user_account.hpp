#pragma once

// A local user's name and home folder, read from the account database in
// /etc/passwd. The program is linked statically, where the C library's own
// look-up would need shared libraries at run time, so the file is read
// directly; users known only to a network directory are not found. Knows
// nothing of quillstead.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillstead::user_account {

struct UserAccount {
  std::string name;
  std::string home;
};

// The account of the user id, or nothing when /etc/passwd cannot be read or
// has no line for it.
std::optional<UserAccount> find_user_account(uid_t user);

// The account of the user id in the text of a passwd file: the first line of
// the form "name:password:uid:gid:comment:home:shell" whose uid is `user`.
std::optional<UserAccount> find_user_account_in(std::string_view passwd_text, uid_t user);

} // namespace quillstead::user_account
