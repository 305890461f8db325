/*
 * Runs byte strings through TextReader and TextWriter on a FakeHost and compares the outcome with
 * DOS text mode. Each host maps drive 3 to "/c" and starts there, which is why bare names such as
 * "f" and "out" land in that directory. The reader cases share lines_of, which collects lines
 * until the reader answers 0; the writer tests call attach, put and flush themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_host.hpp"
#include "platform/text_reader.hpp"
#include "platform/text_writer.hpp"

namespace zentu {
namespace {

std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit) {
  FakeHost host;
  host.map(3, "/c");
  host.add_file("/c/f", bytes);
  host.start(3, "");
  // The reader holds its 16 KiB buffer inside itself, so it goes on the heap, not the stack.
  auto reader = std::make_unique<TextReader>();
  reader->attach(host, host.open_read("f"));
  std::vector<std::string> out;
  char line[256];
  while (reader->read_line(line, limit)) out.push_back(line);
  // The call that ended the loop must also have emptied line, not left the previous text there.
  EXPECT_STREQ(line, "");
  reader->close();
  EXPECT_EQ(host.open_files(), 0);
  return out;
}

TEST(TextReader, DosTextMode) {
  using V = std::vector<std::string>;
  // The limit counts the terminator: with 4, "abcdef" comes as "abc" and "def", and its CR LF
  // follows as a line of its own. The case with a NUL needs an explicit length of 4, and yields
  // "a" because lines_of copies each line as a C string.
  struct Case {
    std::string bytes;
    std::size_t limit;
    V want;
  } cases[] = {
      {"", 80, {}},
      {"a\r\nb\r\n", 80, {"a\n", "b\n"}},
      {"a\nb", 80, {"a\n", "b"}},
      {"a\rb\r\n", 80, {"a\rb\n"}},
      {"a\r", 80, {"a\r"}},
      {"ab\x1a" "cd\r\n", 80, {"ab"}},
      {"\x1a", 80, {}},
      {"\r\n\r\n", 80, {"\n", "\n"}},
      {"abcdef\r\n", 4, {"abc", "def", "\n"}},
      {"ab\r\n", 3, {"ab", "\n"}},
      {"a\r\r\n", 80, {"a\r\n"}},
      {std::string("a\0b\n", 4), 80, {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.bytes, c.limit), c.want) << c.bytes;
}

TEST(TextReader, LinesAcrossBufferBoundaries) {
  // CR LF pairs split by the 64 KiB block still read as one line end.
  std::string bytes;
  std::vector<std::string> want;
  // Lengths cycle from 0 to 96, so the line ends keep shifting against the block size.
  for (int i = 0; bytes.size() < 3 * 65536; ++i) {
    std::string line(static_cast<std::size_t>(i % 97), 'x');
    bytes += line + "\r\n";
    want.push_back(line + "\n");
  }
  // The longest line takes 97 characters with its "\n", so the limit of 200 cuts none.
  EXPECT_EQ(lines_of(bytes, 200), want);
}

TEST(TextWriter, LineEndsBecomeCrLf) {
  FakeHost host;
  host.map(3, "/c");
  host.add_dir("/c");
  host.start(3, "");
  auto writer = std::make_unique<TextWriter>();
  FileHandle f = host.open_replacement("out");
  writer->attach(host, f);
  writer->put("a\nb\r\n");
  // More than the 65536 bytes of the writer's buffer, so the text cannot wait there whole until
  // flush.
  std::string big(70000, 'y');
  writer->put(big);
  writer->put("\n\xb3\n");
  ASSERT_TRUE(writer->flush());
  ASSERT_TRUE(host.commit_replacement(f));
  // The CR already in "b\r\n" is kept and the LF still gains its own, hence two CRs.
  EXPECT_EQ(host.file("/c/out"), "a\r\nb\r\r\n" + big + "\r\n\xb3\r\n");
}

TEST(TextWriter, RemembersAFailedWrite) {
  FakeHost host;
  host.map(3, "/c");
  host.add_dir("/c");
  host.start(3, "");
  auto writer = std::make_unique<TextWriter>();
  writer->attach(host, host.open_replacement("out"));
  host.fail_writes = true;
  writer->put(std::string(70000, 'z'));
  // Writes work again from here, yet the earlier failure must still show in flush and failed.
  host.fail_writes = false;
  writer->put("x\n");
  EXPECT_FALSE(writer->flush());
  EXPECT_TRUE(writer->failed());
}

}  // namespace
}  // namespace zentu
