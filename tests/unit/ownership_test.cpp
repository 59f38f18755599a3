/*
 * Checks which file owners are trusted and how a user's account is read from passwd-format text.
 * The first test builds three TrustedUsers values and runs a table of owners against trusts_owner,
 * comparing each answer with the row's expected flag. The second test gives find_user_account_in a
 * fixed passwd text that includes malformed lines, looks up several user ids, and checks the name
 * and home folder found.
 */
#include "ownership.hpp"
#include "util/user_account.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace {

using quillstead::TrustedUsers;
using quillstead::trusts_owner;

TEST(TrustsOwner, trusts_root_and_itself_and_for_root_the_start_folder_and_sudo_users) {
  constexpr uid_t alice = 1000;
  constexpr uid_t bob = 1001;
  // With no second or third value, the first three rows expect only the running user and uid 0 to
  // be trusted.
  const TrustedUsers as_alice{alice, std::nullopt, std::nullopt};
  // A user's own run ignores what only a run as root may trust.
  const TrustedUsers alice_with_hints{alice, bob, bob};
  // The first value is 0, so this is a run as root, and the rows expect alice's files to be
  // trusted through the second value while bob's stay untrusted.
  const TrustedUsers root_in_alices_checkout{0, alice, std::nullopt};
  // This is root again, with alice given only as the third value: her files are expected to be
  // trusted and bob's are not.
  const TrustedUsers root_by_sudo_in_tmp{0, 0, alice};
  const struct {
    const char* name;
    // A reference to one of the locals above, which outlive the loop that reads it.
    const TrustedUsers& users;
    uid_t owner;
    bool trusted;
  } cases[] = {
      {"a user's own file", as_alice, alice, true},
      {"root's file", as_alice, 0, true},
      {"another user's file", as_alice, bob, false},
      {"another user's file, whatever SUDO_UID says", alice_with_hints, bob, false},
      {"root in a user's checkout: that user's file", root_in_alices_checkout, alice, true},
      {"root in a user's checkout: a third user's file", root_in_alices_checkout, bob, false},
      {"root by sudo: the sudo user's file", root_by_sudo_in_tmp, alice, true},
      {"root by sudo in /tmp: another user's file", root_by_sudo_in_tmp, bob, false},
  };
  for (const auto& c : cases) {
    // The case name is streamed so that a failure names its row.
    EXPECT_EQ(trusts_owner(c.users, c.owner), c.trusted) << c.name;
  }
}

TEST(FindUserAccount, reads_the_line_of_the_user_id) {
  using quillstead::user_account::find_user_account_in;
  // The last line has no newline and must still be found. The broken line and the line whose id
  // field reads 10x give no account, so uid 10 has none.
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                             "broken line\n"
                             "ten:x:10x:10::/wrong:/bin/sh\n"
                             "alice:x:1000:1000:Alice,,,:/home/alice:/bin/bash\n"
                             "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin";
  const auto alice = find_user_account_in(passwd, 1000);
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->name, "alice");
  // The name is the first field and the home folder the sixth, as the alice line shows.
  EXPECT_EQ(alice->home, "/home/alice");
  ASSERT_TRUE(find_user_account_in(passwd, 65534));
  EXPECT_EQ(find_user_account_in(passwd, 65534)->name, "nobody");
  EXPECT_FALSE(find_user_account_in(passwd, 10));
  EXPECT_FALSE(find_user_account_in(passwd, 1001));
}

} // namespace
