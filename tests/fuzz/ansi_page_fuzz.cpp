// Fuzz target: any bytes read by the web page's terminal, as a bulletin's
// start text or a game's value may put them there. Whatever the bytes, the
// page is whole, holds no markup but its own (every "<" opens or closes one
// of its <i> elements, every "&" begins an entity it writes), no line of
// more than 80 cells, and the same whatever pieces the bytes come in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bulletins/ansi_page.hpp"
#include "fuzz_check.hpp"
#include "text/memory_streams.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

std::string page_of(std::string_view bytes, std::size_t piece) {
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  AnsiPage page;
  page.begin(*out, bytes.substr(0, bytes.size() < 40 ? bytes.size() : 40), "fuzz");
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
    page.write(bytes.data() + at, n);
  }
  page.end();
  out->flush();
  return sink.bytes;
}

bool starts(std::string_view s, std::size_t at, std::string_view with) {
  return s.substr(at, with.size()) == with;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string whole = page_of(bytes, size == 0 ? 1 : size);
  check(whole == page_of(bytes, 1), "the same page whatever the pieces");
  check(whole == page_of(bytes, 7), "the same page in pieces of 7");
  const std::size_t title = whole.find("<title>");
  const std::size_t title_end = whole.find("</title>");
  check(title != std::string::npos && title_end != std::string::npos, "a title");
  for (std::size_t i = title + 7; i < title_end; ++i)
    check(whole[i] != '<', "no markup in the title");
  const std::size_t start = whole.find("<pre>\n");
  check(start != std::string::npos, "a <pre>");
  constexpr std::string_view end = "</pre>\n</body>\n</html>\n";
  check(
      whole.size() >= end.size() && whole.compare(whole.size() - end.size(), end.size(), end) == 0,
      "the page ends whole");
  const std::string_view pre(whole.data() + start + 6, whole.size() - end.size() - start - 6);
  int cells = 0;
  for (std::size_t i = 0; i < pre.size();) {
    const char c = pre[i];
    if (c == '<') {
      check(starts(pre, i, "<i class=") || starts(pre, i, "</i>"), "only its own elements");
      const std::size_t close = pre.find('>', i);
      check(close != std::string_view::npos, "an element closed");
      i = close + 1;
      continue;
    }
    if (c == '\n') {
      cells = 0;
      ++i;
      continue;
    }
    if (c == '&') {
      check(starts(pre, i, "&amp;") || starts(pre, i, "&lt;") || starts(pre, i, "&gt;"),
            "only its own entities");
      i = pre.find(';', i) + 1;
    } else {
      const auto u = static_cast<unsigned char>(c);
      check(u >= 0x20 && u != 0x7F, "no control character in the page");
      i += u < 0x80 ? 1 : u < 0xE0 ? 2 : 3;
    }
    check(++cells <= page_columns, "at most 80 cells a line");
  }
  return 0;
}
