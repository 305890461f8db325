#include "run/web_files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/host.hpp"

namespace zentu {
namespace {

TEST(WebSetting, NamesTheDirectoryOnlyWhenItsWholeTextFits) {
  // A directory whose path fills the host's buffer but for its terminator,
  // and the same one with a separator more: too long to be taken whole.
  const std::string fits = "/" + std::string(host_path_size - 2, 'w');
  const struct {
    const char* what;
    std::string value;
    bool set;
    bool usable;
  } cases[] = {
      {"unset counts as empty", "", false, false},
      {"the longest that fits", fits, true, true},
      {"one byte more", fits + "/", true, false},
      {"no such directory", "/srv/none", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.add_dir(fits);
    if (!c.value.empty()) host.environment_values[web_setting] = c.value;
    WebSetting web;
    read_web_setting(host, web);
    EXPECT_EQ(web.value != nullptr, c.set);
    EXPECT_EQ(web.usable, c.usable);
    if (c.usable) {
      EXPECT_EQ(std::string(web.dir.path), fits);
    }
  }
}

}  // namespace
}  // namespace zentu
