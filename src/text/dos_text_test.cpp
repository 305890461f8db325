#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/dos_text_reader.hpp"
#include "text/dos_text_writer.hpp"
#include "text/memory_streams.hpp"

namespace zentu {
namespace {

std::vector<std::string> lines_of(StringSource& source, std::size_t limit) {
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  std::vector<std::string> out;
  char line[256];
  while (reader->read_line(line, limit)) out.push_back(line);
  EXPECT_STREQ(line, "");
  return out;
}

std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit) {
  StringSource source(bytes);
  return lines_of(source, limit);
}

TEST(TextReader, DosTextMode) {
  using V = std::vector<std::string>;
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
      {"ab\x1a"
       "cd\r\n",
       80,
       {"ab"}},
      {"\x1a", 80, {}},
      {"\r\n\r\n", 80, {"\n", "\n"}},
      {"abcdef\r\n", 4, {"abc", "def", "\n"}},
      {"ab\r\n", 3, {"ab", "\n"}},
      {"a\r\r\n", 80, {"a\r\n"}},
      {std::string("a\0b\n", 4), 80, {"a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_of(c.bytes, c.limit), c.want) << c.bytes;
    // The same data ended by a Ctrl-Z and followed by more bytes than any
    // line takes, so that each line lies whole in the reader's buffer.
    EXPECT_EQ(lines_of(c.bytes + "\x1a" + std::string(300, 'z'), c.limit), c.want) << c.bytes;
  }
}

TEST(TextReader, TextLengthStopsAtTheLineEndOrTheFirstNul) {
  struct Case {
    std::string bytes;
    std::size_t limit, taken, text;
  } cases[] = {
      {"abc\r\n", 80, 4, 3},
      {"abc", 80, 3, 3},
      {"a\rb\r\n", 80, 4, 3},
      {std::string("ab\0c\0d\r\n", 9), 80, 7, 2},
      {std::string("\0abc\n", 5), 80, 5, 0},
      {std::string("abcdefgh\0ijklmnop\r\n", 20), 80, 18, 8},
      {std::string("abcdefghijklmnopq\0\n", 19), 80, 19, 17},
      {"abcdefghij", 5, 4, 4},
      {"\r\n", 80, 1, 0},
  };
  for (const Case& c : cases) {
    for (const std::string& bytes : {c.bytes, c.bytes + "\x1a" + std::string(300, 'z')}) {
      StringSource source(bytes);
      auto reader = std::make_unique<TextReader>();
      reader->attach(source);
      char line[256];
      EXPECT_EQ(reader->read_line(line, c.limit), c.taken) << c.bytes;
      EXPECT_EQ(reader->text_length(), c.text) << c.bytes;
    }
  }
}

TEST(TextReader, LinesAcrossManyBuffers) {
  // CR LF pairs wherever the reads of the buffer's size split them.
  std::string bytes;
  std::vector<std::string> want;
  for (int i = 0; bytes.size() < 3 * text_writer_buffer_size; ++i) {
    std::string line(static_cast<std::size_t>(i % 97), 'x');
    bytes += line + "\r\n";
    want.push_back(line + "\n");
  }
  EXPECT_EQ(lines_of(bytes, 200), want);
}

TEST(TextReader, ReadErrorEndsTheData) {
  StringSource source("a\r\nb\r\n", 3);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  char line[16];
  EXPECT_EQ(reader->read_line(line, sizeof line), 2u);
  source.fail_from_now();
  EXPECT_EQ(reader->read_line(line, sizeof line), 0u);
  EXPECT_STREQ(line, "");
}

// A CR LF pair split by a read of the source, for every length of data
// around the reader's buffer: the CR ends one read, its LF starts the next.
TEST(TextReader, LineEndSplitAcrossReadsAroundTheBufferSize) {
  constexpr std::size_t size = text_reader_buffer_size;
  for (std::size_t before : {size - 2, size - 1, size, size + 1}) {
    // "x..x" of before - 1 bytes, then CR: the CR is byte number before.
    const std::string text(before - 1, 'x');
    const std::string bytes = text + "\r\nnext\r\n";
    for (std::size_t chunk : {std::size_t{0}, before}) {
      if (chunk > size) continue;
      StringSource source(bytes, chunk);
      auto reader = std::make_unique<TextReader>();
      reader->attach(source);
      std::string got;
      char line[256];
      for (std::size_t n; (n = reader->read_line(line, sizeof line)) > 0;) got.append(line, n);
      EXPECT_EQ(got, text + "\nnext\n") << before << " in reads of " << chunk;
      // Reads of the buffer's size, or of exactly the bytes up to the CR.
      ASSERT_EQ(source.sizes.at(0), chunk ? before : std::min(size, bytes.size()));
    }
  }
}

std::string written(const std::vector<std::string>& puts, StringSink& sink) {
  auto writer = std::make_unique<TextWriter>();
  writer->attach(sink);
  for (const std::string& p : puts) writer->put(p);
  EXPECT_TRUE(writer->flush());
  return sink.bytes;
}

TEST(TextWriter, LineEndsBecomeCrLf) {
  StringSink sink;
  std::string big(70000, 'y');
  EXPECT_EQ(written({"a\nb\r\n", big, "\n\xb3\n"}, sink), "a\r\nb\r\r\n" + big + "\r\n\xb3\r\n");
}

// Text filling the buffer to size - 2 .. size + 1 bytes, then a line end:
// with one byte of room left the CR LF pair goes whole into the next block.
TEST(TextWriter, LineEndAroundTheBufferSize) {
  constexpr std::size_t size = text_writer_buffer_size;
  for (std::size_t fill : {size - 2, size - 1, size, size + 1}) {
    StringSink sink;
    const std::string text(fill, 'z');
    EXPECT_EQ(written({text, "\nend"}, sink), text + "\r\nend") << fill;
    for (std::size_t w : sink.writes) EXPECT_LE(w, size) << fill;
  }
}

TEST(TextWriter, ReserveAtTheBufferSize) {
  constexpr std::size_t size = text_writer_buffer_size;
  StringSink sink;
  auto writer = std::make_unique<TextWriter>();
  EXPECT_EQ(writer->reserve(1), nullptr);  // not attached
  writer->attach(sink);
  EXPECT_EQ(writer->reserve(size + 1), nullptr);
  writer->put(std::string(size - 1, 'a'));
  char* room = writer->reserve(2);  // one byte left: the buffer goes out first
  ASSERT_NE(room, nullptr);
  room[0] = 'b';
  room[1] = 'c';
  writer->commit(2);
  ASSERT_TRUE(writer->flush());
  EXPECT_EQ(sink.bytes, std::string(size - 1, 'a') + "bc");
  EXPECT_EQ(sink.writes, (std::vector<std::size_t>{size - 1, 2}));
}

TEST(TextWriter, RemembersAFailedWrite) {
  StringSink sink;
  auto writer = std::make_unique<TextWriter>();
  writer->attach(sink);
  sink.fail = true;
  writer->put(std::string(70000, 'z'));
  sink.fail = false;
  writer->put("x\n");
  EXPECT_FALSE(writer->flush());
  EXPECT_TRUE(writer->failed());
}

TEST(TextWriter, TakesNothingMoreAfterAFailedWrite) {
  // A full disk: the first write fails, and however much follows, the sink
  // is not asked again and no room is given.
  StringSink sink;
  auto writer = std::make_unique<TextWriter>();
  writer->attach(sink);
  sink.fail = true;
  writer->put(std::string(text_writer_buffer_size + 1, 'z'));
  ASSERT_EQ(sink.failed_writes, 1u);
  for (int i = 0; i < 100; ++i) writer->put(std::string(text_writer_buffer_size, 'y'));
  EXPECT_EQ(writer->reserve(10), nullptr);
  EXPECT_FALSE(writer->flush());
  EXPECT_EQ(sink.failed_writes, 1u);
  EXPECT_TRUE(sink.writes.empty());
}

}  // namespace
}  // namespace zentu
