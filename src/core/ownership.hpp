#pragma once

// Whose files a run takes as its own. Another user of the same machine can
// leave a quillstead.yaml, a `.git` or a standards folder where this user's
// commands meet them: in a shared folder such as /tmp, where the hook runs
// whenever the agent works there, or in a shared parent. As git does with its
// ownership check, such an entry is used only when it belongs to the user
// running the command or to root; anything else is refused with a message
// that names the path and its owner.
//
// A run as root (CI jobs in containers, sudo) works in folders that belong to
// a user: root also trusts the owner of the folder it started in, and the user
// named by SUDO_UID. A shared folder such as /tmp belongs to root, so another
// user's file there is still not trusted.

#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace quillstead {

// The users a run trusts: always itself and root.
struct TrustedUsers {
  uid_t effective_user = 0;
  // Trusted by a run as root only.
  std::optional<uid_t> start_folder_owner;
  std::optional<uid_t> sudo_user;
};

// This process's trusted users: its effective user and, when that is root,
// the owner of its current folder and SUDO_UID when it holds a user id. Found
// once per run.
const TrustedUsers& this_run_trusted_users();

// True when the owner is root, the run's own user, or, for a run as root, the
// owner of the start folder or the sudo user.
bool trusts_owner(const TrustedUsers& users, uid_t owner);

// Fails when the entry `name` in the folder open as `folder` (or AT_FDCWD and a
// path), whose lstat information is `entry`, or for a symbolic link what it
// leads to, belongs to a user this run does not trust. The message names
// `shown`, the owner and how to proceed. A link that leads nowhere is judged
// by its own owner.
Result<void> ensure_trusted_owner(int folder, const char* name, const struct stat& entry,
                                  const std::filesystem::path& shown);

} // namespace quillstead
