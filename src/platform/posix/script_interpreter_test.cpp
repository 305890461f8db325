// Tests of reading a script's "#!" interpreter, on both sides of the head's
// size.
#include "platform/posix/script_interpreter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentu {
namespace {

TEST(ScriptInterpreter, ReadsThePathAsTheKernelDoes) {
  struct Case {
    std::string head;
    ScriptHead kind;
    const char* path;
  } cases[] = {
      {"#!/bin/sh\necho", ScriptHead::interpreter, "/bin/sh"},
      {"#! \t/usr/bin/dosbox -conf x\n", ScriptHead::interpreter, "/usr/bin/dosbox"},
      {"#!/bin/sh", ScriptHead::interpreter, "/bin/sh"},  // a file that short
      {"#!/usr/bin/env python3\n", ScriptHead::interpreter, "/usr/bin/env"},
      {"#!sh\n", ScriptHead::interpreter, "sh"},
      {"#!\n", ScriptHead::no_interpreter, ""},
      {"#!   \n", ScriptHead::no_interpreter, ""},
      {"\x7f"
       "ELF",
       ScriptHead::not_a_script, ""},
      {"#", ScriptHead::not_a_script, ""},
      {" #!/bin/sh\n", ScriptHead::not_a_script, ""},
  };
  for (const Case& c : cases) {
    char out[script_head_size];
    EXPECT_EQ(script_interpreter(c.head.data(), c.head.size(), out, sizeof out), c.kind) << c.head;
    EXPECT_STREQ(out, c.path) << c.head;
  }
}

TEST(ScriptInterpreter, ThePathEndsWithinTheHead) {
  char out[script_head_size];
  // 254 bytes of path and a line end: the head's last byte ends it.
  std::string fits = "#!/" + std::string(script_head_size - 4, 'a') + "\n";
  ASSERT_EQ(fits.size(), script_head_size);
  EXPECT_EQ(script_interpreter(fits.data(), fits.size(), out, sizeof out), ScriptHead::interpreter);
  EXPECT_EQ(std::string(out).size(), script_head_size - 3);
  // One byte more: the head ends inside the path, which the kernel would cut.
  std::string cut = "#!/" + std::string(script_head_size - 3, 'a') + "\n";
  EXPECT_EQ(script_interpreter(cut.data(), cut.size(), out, sizeof out),
            ScriptHead::no_interpreter);
  // A file that ends with its path, shorter than the head, names it whole.
  std::string short_file = "#!/" + std::string(script_head_size - 4, 'a');
  EXPECT_EQ(script_interpreter(short_file.data(), short_file.size(), out, sizeof out),
            ScriptHead::interpreter);
}

TEST(ScriptInterpreter, EnvIsTold) {
  EXPECT_TRUE(is_env_interpreter("/usr/bin/env"));
  EXPECT_TRUE(is_env_interpreter("/bin/env"));
  EXPECT_TRUE(is_env_interpreter("env"));
  EXPECT_FALSE(is_env_interpreter("/usr/bin/envy"));
  EXPECT_FALSE(is_env_interpreter("/usr/bin/dosbox"));
}

}  // namespace
}  // namespace zentu
