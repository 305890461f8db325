// Splitting the runner template and putting the values in.
#include "config/runner_template.hpp"

#include <cstring>

namespace zentu {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Appends bytes to a fixed buffer; remembers when one did not fit.
class Appender {
 public:
  Appender(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  void put(char c) {
    // Tested before the write, so used_ stays within size_. A text that fills the buffer exactly
    // still fits; full_ is set only once a byte was dropped, a terminator included.
    if (used_ == size_) {
      full_ = true;
      return;
    }
    buffer_[used_++] = c;
  }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
  std::size_t used() const { return used_; }
  bool full() const { return full_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool full_ = false;
};

using RunnerPlace = std::string_view RunnerPlaces::*;

// value is a pointer to a member, so this one constant table serves any RunnerPlaces;
// build_runner_command applies it with places.*(p->value).
struct Placeholder {
  std::string_view name;
  RunnerPlace value;
};

constexpr Placeholder placeholders[] = {
    {"{dir}", &RunnerPlaces::dir},         {"{dosdir}", &RunnerPlaces::dosdir},
    {"{program}", &RunnerPlaces::program}, {"{tail}", &RunnerPlaces::tail},
    {"{serial}", &RunnerPlaces::serial},   {"{port}", &RunnerPlaces::port},
    {"{socket}", &RunnerPlaces::socket},
};

// The placeholder that word holds at index at, or nullptr.
const Placeholder* placeholder_at(std::string_view word, std::size_t at) {
  // at must not be past the end of word, or substr throws. Each name ends in its only '}', so none
  // is the start of another and the table's order does not matter.
  for (const Placeholder& p : placeholders) {
    if (word.substr(at, p.name.size()) == p.name) return &p;
  }
  return nullptr;
}

// Reads one word from text at index i (not at a blank) into out and moves i
// past it. False when a quote is left open.
bool read_word(std::string_view text, std::size_t& i, Appender& out) {
  bool quoted = false;
  while (i < text.size() && (quoted || !is_blank(text[i]))) {
    const char c = text[i];
    // Tested before the plain quote, so that \" does not open or close anything. Plain quotes only
    // switch the state and may stand inside a word: a"b c"d reads as the one word ab cd.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      out.put('"');
      i += 2;
    } else if (c == '"') {
      quoted = !quoted;
      ++i;
    } else {
      out.put(c);
      ++i;
    }
  }
  return !quoted;
}

// The texts say 1023 and 16383 bytes, one below the buffer sizes, because the last word's
// terminator takes a byte.
static_assert(runner_max_words == 32 && runner_template_size == 1024 &&
                  runner_command_size == 16384,
              "the problem texts name the capacities");

}  // namespace

const char* runner_problem_text(RunnerProblem problem) {
  switch (problem) {
    case RunnerProblem::none:
      return "";
    case RunnerProblem::unset:
      return "no runner is set";
    case RunnerProblem::no_first_word:
      return "the runner template names no program";
    case RunnerProblem::unbalanced_quote:
      return "the runner template has a double quote without its closing one";
    case RunnerProblem::too_many_words:
      return "the runner template has more than 32 words";
    case RunnerProblem::template_too_long:
      return "the runner template is longer than 1023 bytes";
    case RunnerProblem::command_too_long:
      return "the runner command is longer than 16383 bytes";
    case RunnerProblem::no_socket:
      return "{socket} without a caller's socket (DOOR32.SYS with comm type 2)";
    case RunnerProblem::socket_refused:
      return "{socket}: the handle on DOOR32.SYS line 2 is no socket of this process";
  }
  return "";
}

RunnerProblem split_runner_template(std::string_view text, RunnerWords& out) {
  out.count = 0;
  if (text.empty()) return RunnerProblem::unset;
  Appender buffer(out.text, sizeof out.text);
  std::size_t count = 0;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size()) break;
    // Trailing blanks were skipped first, so exactly 32 words with blanks after them pass. A 33rd
    // word is refused before start[32] would be written.
    if (count == runner_max_words) return RunnerProblem::too_many_words;
    out.start[count] = static_cast<std::uint16_t>(buffer.used());
    if (!read_word(text, i, buffer)) return RunnerProblem::unbalanced_quote;
    buffer.put('\0');
    if (buffer.full()) return RunnerProblem::template_too_long;
    ++count;
  }
  // A template of just "" gives one empty word, count 1 with a terminator at start[0], and is
  // refused like a blank one. Later words may be empty.
  if (count == 0 || out.text[out.start[0]] == '\0') return RunnerProblem::no_first_word;
  out.count = count;
  return RunnerProblem::none;
}

RunnerProblem build_runner_command(const RunnerWords& words, const RunnerPlaces& places,
                                   RunnerCommand& out) {
  out.count = 0;
  out.argv[0] = nullptr;
  if (words.count == 0) return RunnerProblem::no_first_word;
  Appender buffer(out.text, sizeof out.text);
  for (std::size_t k = 0; k < words.count; ++k) {
    const std::string_view word(words.text + words.start[k]);
    // Taken before the word's bytes are put, so it points at the word's first character.
    out.argv[k] = out.text + buffer.used();
    std::size_t i = 0;
    while (i < word.size()) {
      const Placeholder* p = placeholder_at(word, i);
      if (p != nullptr && p->value == &RunnerPlaces::socket && places.socket.empty()) {
        out.argv[0] = nullptr;
        return RunnerProblem::no_socket;
      }
      if (p != nullptr) {
        buffer.put(places.*(p->value));
        // i moves by the placeholder's length in the template while the value goes straight to the
        // buffer, so braces in a value stay: with dir /g/{port}, {dir}/x becomes /g/{port}/x.
        i += p->name.size();
      } else {
        buffer.put(word[i]);
        ++i;
      }
    }
    buffer.put('\0');
    if (buffer.full()) {
      out.argv[0] = nullptr;
      return RunnerProblem::command_too_long;
    }
  }
  out.argv[words.count] = nullptr;
  out.count = words.count;
  return RunnerProblem::none;
}

bool uses_serial_bridge(const RunnerWords& words) {
  for (std::size_t k = 0; k < words.count; ++k) {
    const std::string_view word(words.text + words.start[k]);
    if (word.find("{serial}") != std::string_view::npos ||
        word.find("{port}") != std::string_view::npos)
      return true;
  }
  return false;
}

RunnerCommand& RunnerCommand::operator=(const RunnerCommand& other) {
  if (this == &other) return *this;
  std::memcpy(text, other.text, sizeof text);
  count = other.count;
  // The pointers are moved over by offset: one at other.text + 12 becomes text + 12. The loop runs
  // through the last slot, index 32, so the closing null is copied too.
  for (std::size_t k = 0; k <= runner_max_words; ++k)
    argv[k] = other.argv[k] != nullptr ? text + (other.argv[k] - other.text) : nullptr;
  return *this;
}

RunnerProblem with_program(const RunnerCommand& command, std::string_view program,
                           RunnerCommand& out) {
  // out must not be command itself: clearing it first would leave command without words.
  out.count = 0;
  out.argv[0] = nullptr;
  if (command.count == 0) return RunnerProblem::no_first_word;
  Appender buffer(out.text, sizeof out.text);
  for (std::size_t k = 0; k < command.count; ++k) {
    out.argv[k] = out.text + buffer.used();
    buffer.put(k == 0 ? program : std::string_view(command.argv[k]));
    buffer.put('\0');
  }
  // One test after the loop is enough: the Appender drops what does not fit and stays full from
  // then on.
  if (buffer.full()) {
    out.argv[0] = nullptr;
    return RunnerProblem::command_too_long;
  }
  out.argv[command.count] = nullptr;
  out.count = command.count;
  return RunnerProblem::none;
}

RunnerProblem runner_command(std::string_view text, const RunnerPlaces& places,
                             RunnerCommand& out) {
  RunnerWords words;
  const RunnerProblem split = split_runner_template(text, words);
  if (split != RunnerProblem::none) {
    // build_runner_command does not run on this path, so out is emptied here and looks the same
    // after every failure: count 0 and argv[0] null.
    out.count = 0;
    out.argv[0] = nullptr;
    return split;
  }
  return build_runner_command(words, places, out);
}

}  // namespace zentu
