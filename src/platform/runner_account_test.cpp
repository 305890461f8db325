#include "platform/runner_account.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zentu {
namespace {

TEST(RunnerAccount, SetprivOrRunuserNamingAnotherAccountBeforeTheDoubleDash) {
  struct Case {
    std::vector<const char*> words;
    bool another;
  };
  const Case cases[] = {
      {{"/usr/bin/setpriv", "--reuid=dosbox", "--regid=dosbox", "--clear-groups", "--", "dosbox"},
       true},
      {{"/usr/bin/setpriv", "--reuid", "65534", "--", "dosbox"}, true},
      {{"/sbin/runuser", "-u", "dosbox", "--", "dosbox"}, true},
      {{"/sbin/runuser", "--user=dosbox", "--", "dosbox"}, true},
      {{"/sbin/runuser", "--user", "dosbox", "--", "dosbox"}, true},
      // The account named last counts.
      {{"/usr/bin/setpriv", "--reuid=dosbox", "--reuid=root", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--reuid=root", "--reuid=dosbox", "--", "dosbox"}, true},
      // Root by name or number, no account, or no account switch.
      {{"/usr/bin/setpriv", "--reuid=root", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--reuid=0", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--reuid=", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--reuid"}, false},
      {{"/usr/bin/setpriv", "--regid=dosbox", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--reuidx=dosbox", "--", "dosbox"}, false},
      {{"/sbin/runuser", "-u", "root", "--", "dosbox"}, false},
      // Without "--" the tool's words and the emulator's are not told apart.
      {{"/usr/bin/setpriv", "--reuid=dosbox", "dosbox"}, false},
      // Another tool's words, or the account named after "--".
      {{"/usr/bin/sudo", "-u", "dosbox", "--", "dosbox"}, false},
      {{"/usr/bin/setpriv", "--", "dosbox", "--reuid=dosbox"}, false},
      {{"/usr/bin/dosbox", "--reuid=dosbox", "--"}, false},
      {{"setpriv", "--reuid=dosbox", "--", "dosbox"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(starts_as_another_account(c.words.data(), c.words.size()), c.another);
  }
  EXPECT_FALSE(starts_as_another_account(nullptr, 0));
}

}  // namespace
}  // namespace zentu
