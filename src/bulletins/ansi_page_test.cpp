/*
 * Checks the HTML made from ANSI bytes by pushing them through a page, a text writer and a string
 * sink, then comparing what stands between the pre tags. One table fixes the expected text for
 * terminal behaviour. Rows made by put_row are compared instead with the page that the same row's
 * bytes give, so the byte path is the reference for the quick one. The last tests look at the
 * page's head and end and at a sink that fails.
 */
#include "bulletins/ansi_page.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// The page's lines between "<pre>\n" and "</pre>" for bytes written in
// pieces of at most chunk bytes.
std::string pre_of(const std::string& bytes, std::size_t chunk = 0,
                   std::string_view system_name = "Board") {
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  AnsiPage page;
  page.begin(*out, system_name, "Kardovance ranks");
  // A chunk of 0 hands over everything in one write; empty bytes make no write at all.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = chunk == 0 ? bytes.size() : std::min(chunk, bytes.size() - at);
    EXPECT_TRUE(page.write(bytes.data() + at, n));
    at += n;
  }
  // The order matters: end puts the unfinished last line and the closing tags into the writer, and
  // flush moves what the writer still holds to the sink read below.
  page.end();
  out->flush();
  const std::size_t start = sink.bytes.find("<pre>\n");
  const std::size_t end = sink.bytes.find("</pre>");
  // Without both tags the whole page is returned under a prefix, so the failed comparison shows
  // what was written.
  if (start == std::string::npos || end == std::string::npos) return "no pre: " + sink.bytes;
  return sink.bytes.substr(start + 6, end - start - 6);
}

TEST(AnsiPage, ShowsTheCellsOfTheTerminalInSpansOfTheirColours) {
  const std::string a80(80, 'a');
  // An 80-cell line followed by CR LF gives one line, not two: the wrap waits for the 81st
  // character. The control byte case gives its length, 5, to keep the NUL and stop before the LF,
  // so the page's end closes that line. The lone ESC is a literal of its own because the c after
  // it would be read as another hex digit.
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"default colours stand in no element", "plain\r\n", "plain\n"},
      {"foreground, then bright", "\x1b[0;31mA\x1b[1mB\r\n",
       "<i class=f1>A</i><i class=f9>B</i>\n"},
      {"a background", "\x1b[1;41mX\x1b[0mY\r\n", "<i class=\"f15 b1\">X</i>Y\n"},
      {"colours last across lines until reset", "\x1b[36mA\r\nB\x1b[0m\r\n",
       "<i class=f6>A</i>\n<i class=f6>B</i>\n"},
      {"39 and 49 and 22 give the defaults back", "\x1b[1;32;44mA\x1b[39;49;22mB\r\n",
       "<i class=\"f10 b4\">A</i>B\n"},
      {"cells passed over are blanks on the default background", "\x1b[1;41mX\x1b[2CY\r\n",
       "<i class=\"f15 b1\">X</i>  <i class=\"f15 b1\">Y</i>\n"},
      {"a move without a number is one cell", "A\x1b[CB\r\n", "A B\n"},
      {"a move stops at the last cell", "\x1b[200Cz\r\n", std::string(79, ' ') + "z\n"},
      {"characters HTML reads are escaped", "<a href=\"x\">&amp;\r\n",
       "&lt;a href=\"x\"&gt;&amp;amp;\n"},
      {"code page 437 as UTF-8, 0x7F as a house", "\xb3\xc4\xdb\x81\x7f\r\n",
       "\u2502\u2500\u2588\u00fc\u2302\n"},
      {"control bytes as ?", std::string("\x01\t\x00z\r\n", 5), "???z\n"},
      {"an ESC that starts no sequence",
       "\x1b"
       "cA\r\n",
       "?cA\n"},
      {"other sequences show nothing", "\x1b[2J\x1b[1;1HA\r\n", "A\n"},
      {"a return writes over the line", "abc\rX\r\n", "Xbc\n"},
      {"80 cells fill a line", a80 + "\r\n", a80 + "\n"},
      {"the 81st cell wraps", a80 + "b\r\n", a80 + "\nb\n"},
      {"a last line without its line end", "end", "end\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One byte a write splits each sequence, so the terminal's state must last between calls:
    // "\x1b[1;41m" arrives in seven writes.
    EXPECT_EQ(pre_of(c.bytes), c.shown);
    // The same, whatever pieces the bytes come in.
    EXPECT_EQ(pre_of(c.bytes, 1), c.shown);
  }
}

// The ANSI bytes of a row, as the bulletin holds them.
std::string ansi_row_bytes(std::string_view title, std::string_view name, std::string_view points,
                           std::uint32_t position) {
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  write_ansi_row(*out, title, name, points, position);
  out->flush();
  return sink.bytes;
}

// A page after the table rule, as in a listing, and what its <pre> shows
// once ended.
struct ListingPage {
  // Leaves the cursor at the start of a line in the colours a row starts with, which put_row needs
  // before it answers true.
  static constexpr std::string_view rule = "\x1b[0;31m\xc4\xb4\r\n";
  ListingPage() {
    out->attach(sink);
    page.begin(*out, "Board", "x");
    page.write(rule.data(), rule.size());
  }
  // Ends the page, so it comes after the last row.
  std::string pre() {
    page.end();
    out->flush();
    const std::string& html = sink.bytes;
    const std::size_t start = html.find("<pre>\n") + 6;
    return html.substr(start, html.find("</pre>") - start);
  }
  // The order of these members counts: the page points to the writer and the writer to the sink,
  // so each is destroyed before what it uses.
  StringSink sink;
  std::unique_ptr<TextWriter> out = std::make_unique<TextWriter>();
  AnsiPage page;
};

TEST(AnsiPage, RowsFromTheBlankRowAreTheCellsOfTheirBytes) {
  // 17 letters and 7 blanks, 24 bytes.
  const std::string title = "Five Star General" + std::string(7, ' ');
  const struct {
    std::uint32_t position;
    std::string name;
    std::string points;
    bool made;  // by put_row, or left to the bytes
  } cases[] = {
      {1, "Ann", "190", true},
      {999, "", "", true},
      {1000, std::string(23, 'N'), "-32768", true},
      {12345678, "<&>\x81\x7f\x01\x1b[31m", "1\t2", true},  // 80 cells
      {123456789, "Wraps", "1", false},                     // 81 cells: the terminal wraps
      {5, std::string(24, 'L'), "1", false},                // longer than its field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    ListingPage listing;
    PositionDigits digits;
    set_position(digits, c.position);
    EXPECT_EQ(listing.page.put_row(title, c.name, c.points, digits), c.made);
    const std::string row = ansi_row_bytes(title, c.name, c.points, c.position);
    // A refused row must have left nothing behind, or its bytes written here would not give the
    // same page.
    if (!c.made) listing.page.write(row.data(), row.size());
    EXPECT_EQ(listing.pre(), pre_of(std::string(ListingPage::rule) + row));
  }
}

TEST(AnsiPage, RowsOneAfterAnotherAreTheCellsOfTheirBytes) {
  // Titles that repeat, change and come back, an empty one among them.
  const std::string general = "Five Star General" + std::string(7, ' ');
  const std::string private_ = "Private" + std::string(17, ' ');
  const struct {
    std::string title;
    std::uint32_t position;
    std::string name;
  } rows[] = {
      {general, 1, "Ann"},       {general, 2, "B&b"},    {private_, 3, ""},
      {general, 999, "<Cy>"},    {"", 1000, "\x81\x7f"}, {"", 12345, "Di"},
      {private_, 1000000, "Ed"},
  };
  // One page takes all the rows, so a title kept from an earlier row is reused or replaced, and
  // each row must leave the colours the next one starts with.
  ListingPage listing;
  std::string bytes(ListingPage::rule);
  for (const auto& r : rows) {
    bytes += ansi_row_bytes(r.title, r.name, "7", r.position);
    PositionDigits digits;
    set_position(digits, r.position);
    EXPECT_TRUE(listing.page.put_row(r.title, r.name, "7", digits)) << r.position;
  }
  EXPECT_EQ(listing.pre(), pre_of(bytes));
}

TEST(AnsiPage, HeadIsSelfContainedWithTheEscapedNameAsTitle) {
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  AnsiPage page;
  page.begin(*out, "A<B & \x81  ", "Kardovance ranks");
  page.end();
  out->flush();
  const std::string& html = sink.bytes;
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<title>A&lt;B &amp; \u00fc - Kardovance ranks</title>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("\r"), std::string::npos);
  // The three closing lines are 7, 8 and 8 bytes long, 23 together.
  EXPECT_EQ(html.substr(html.size() - 23), "</pre>\n</body>\n</html>\n");
}

TEST(AnsiPage, TakesNothingMoreOnceThePageCannotBeWritten) {
  StringSink sink;
  sink.fail = true;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  AnsiPage page;
  page.begin(*out, "Board", "x");
  // Twice the writer's buffer, so the bytes cannot all wait there and the sink's failure has to
  // come out.
  const std::string big(2 * text_writer_buffer_size, 'a');
  // Either the write or the flush after it may be the one to report the failure.
  EXPECT_FALSE(page.write(big.data(), big.size()) && out->flush());
  // Three bytes would fit in a buffer, yet the write must still be refused: the failure lasts.
  EXPECT_FALSE(page.write("b\r\n", 3));
}

}  // namespace
}  // namespace zentu
