// Fuzz target: the six fixed-column text routines, each on buffers of exactly
// the room its rules ask for, against a model of its rules on std::string.
//
// Input: byte 0 picks the routine, bytes 1-2 and 3-4 are two 16-bit numbers
// (little-endian), byte 5 a character argument; the rest is a first string
// up to a zero byte and a second string after it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.hpp"
#include "text/text_fields.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// A heap buffer of exactly size bytes holding text and its terminator, the
// rest (if any) filled with a sentinel byte.
struct Buffer {
  Buffer(const std::string& text, std::size_t size) : bytes(new char[size]), size(size) {
    std::memset(bytes.get(), 'U', size);
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
  }
  std::string all() const { return std::string(bytes.get(), size); }
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

// A buffer as the model expects it: text, terminator, sentinels.
std::string expected_bytes(const std::string& text, std::size_t size) {
  std::string out = text + '\0';
  out.resize(size, 'U');
  return out;
}

// A character argument whose low 8 bits are c, with other bits set above.
int char_argument(std::uint16_t high, unsigned char c) {
  return static_cast<std::int16_t>(high) * 256 + c;
}

void fuzz_copy_span(const std::string& source, std::uint16_t start, std::uint16_t count) {
  const std::string want = source.size() <= start || count == 0 ? "" : source.substr(start, count);
  // The destination starts without a terminator: it is emptied first.
  Buffer destination("", want.size() + 1);
  destination.bytes[0] = 'U';
  copy_span(source.c_str(), destination.bytes.get(), start, count);
  check_equal(destination.all(), want + '\0', "copy_span");
}

void fuzz_strip_trailing(const std::string& text, int mark) {
  Buffer buffer(text, text.size() + 1);
  std::string want = buffer.all();
  const std::size_t looked_at = text.size() >= 255 ? 254 : text.size();
  const std::size_t found = text.substr(0, looked_at).rfind(static_cast<char>(mark & 0xff));
  if (!text.empty() && found != std::string::npos) want[found] = '\0';
  strip_trailing(buffer.bytes.get(), mark);
  check_equal(buffer.all(), want, "strip_trailing");
}

void fuzz_copy_until(const std::string& source, int stop) {
  const char s = static_cast<char>(stop & 0xff);
  const std::string want = s == '\0' ? source : source.substr(0, source.find(s));
  Buffer destination("", source.size() + 1);
  copy_until(source.c_str(), destination.bytes.get(), stop);
  check_equal(destination.all(), expected_bytes(want, source.size() + 1), "copy_until");

  // In place the string is cut at its first stop character.
  Buffer same(source, source.size() + 1);
  std::string cut_in_place = same.all();
  const std::size_t first = source.find(s);
  if (s != '\0' && first != std::string::npos) cut_in_place[first] = '\0';
  copy_until(same.bytes.get(), same.bytes.get(), stop);
  check_equal(same.all(), cut_in_place, "copy_until in place");
}

// Kept inside the target, as every caller keeps it.
void fuzz_overlay_text(const std::string& target, std::string text, std::uint16_t column) {
  text = column >= target.size() ? "" : text.substr(0, target.size() - column);
  std::string want = target;
  want.replace(column < want.size() ? column : want.size(), text.size(), text);
  Buffer buffer(target, target.size() + 1);
  overlay_text(buffer.bytes.get(), text.c_str(), column);
  check_equal(buffer.all(), want + '\0', "overlay_text");
}

// Texts shorter than 256 characters, as every caller has them.
void fuzz_pad_right(std::string text, int fill, int width) {
  text = text.substr(0, 255);
  const std::size_t w = static_cast<std::size_t>(width & 0xff);
  std::string want = text;
  if (want.size() < w) want.resize(w, static_cast<char>(fill & 0xff));
  Buffer buffer(text, want.size() + 1);
  pad_right(buffer.bytes.get(), fill, width);
  check_equal(buffer.all(), want + '\0', "pad_right");
}

void fuzz_replace_span(const std::string& target, const std::string& replacement,
                       std::uint16_t position, std::uint16_t length) {
  const std::size_t l = target.size(), r = replacement.size();
  const bool changes = length != 0 && r != 0 && position < l && position + length <= l;
  const std::string want =
      changes ? target.substr(0, position) + replacement + target.substr(position + length)
              : target;
  Buffer buffer(target, (want.size() > l ? want.size() : l) + 1);
  replace_span(buffer.bytes.get(), replacement.c_str(), position, length);
  check_equal(std::string(buffer.bytes.get(), want.size() + 1), want + '\0', "replace_span");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[6] = {};
  std::memcpy(head, data, size < 6 ? size : 6);
  const std::uint16_t a = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  const std::uint16_t b = static_cast<std::uint16_t>(head[3] | head[4] << 8);
  const unsigned char c = head[5];
  const std::string rest =
      size > 6 ? std::string(reinterpret_cast<const char*>(data) + 6, size - 6) : "";
  const std::size_t zero = rest.find('\0');
  const std::string first = rest.substr(0, zero);
  const std::string second =
      zero == std::string::npos ? "" : rest.substr(zero + 1, rest.find('\0', zero + 1) - zero - 1);

  switch (head[0] % 6) {
    case 0:
      fuzz_copy_span(first, a, b);
      break;
    case 1:
      fuzz_strip_trailing(first, char_argument(a, c));
      break;
    case 2:
      fuzz_copy_until(first, char_argument(a, c));
      break;
    case 3:
      fuzz_overlay_text(first, second, a);
      break;
    case 4:
      fuzz_pad_right(first, char_argument(a, c), static_cast<std::int16_t>(b));
      break;
    default:
      fuzz_replace_span(first, second, a, b);
  }
  return 0;
}
