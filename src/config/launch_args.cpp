// Caller data intake.
#include "config/launch_args.hpp"

#include <cstring>

#include "text/field_copy.hpp"
#include "text/option_marks.hpp"

namespace zentu {
namespace {

// The field of a caller value, const or not as args is.
template <class Args>
auto field_of(Args& a, CallerValue value) -> decltype(&a.baud[0]) {
  switch (value) {
    case CallerValue::baud:
      return a.baud;
    case CallerValue::port:
      return a.port;
    case CallerValue::time:
      return a.time;
    case CallerValue::first:
      return a.first;
    case CallerValue::last:
      return a.last;
  }
  // Reached only by a value outside the enumerators; it keeps a return on each path.
  return a.last;
}

// The caller's value's words, none an option mark.
void mask_words(LaunchArgs& a, CallerValue value) {
  mask_option_marks(field_of(a, value), [&](std::size_t at, char was) {
    if (a.masked_count == max_masked_words) return;  // cannot happen: see max_masked_words
    a.masked[a.masked_count++] = {value, static_cast<std::uint8_t>(at), was};
  });
}

// A value of blanks and tabs alone holds no word, the same as an empty one.
bool holds_word(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ' && *text != '\t') return true;
  return false;
}

}  // namespace

std::string_view caller_value_name(CallerValue value) {
  static constexpr std::string_view names[caller_value_count] = {"baud", "port", "time", "first",
                                                                 "last"};
  // The enumerator is the index, so the names must keep the order of CallerValue.
  return names[static_cast<std::size_t>(value)];
}

const char* caller_value(const LaunchArgs& a, CallerValue value) { return field_of(a, value); }

bool LaunchArgs::any_zeroed() const {
  for (bool z : zeroed)
    if (z) return true;
  return false;
}

MaskedWordText masked_word_text(const LaunchArgs& args, const MaskedWord& word) {
  MaskedWordText t;
  const std::string_view value = caller_value(args, word.value);
  // An index at or past the value's end gives an empty result, and the restored byte below is then
  // not written.
  if (word.at >= value.size()) return t;
  std::string_view passed = value.substr(word.at);
  passed = passed.substr(0, passed.find_first_of(" \t"));
  // This is a view into args, which must outlive the result. With first "Al _x", at 3 and was '-',
  // passed is "_x" and read becomes "-x".
  t.passed = passed;
  cut_to_field(t.read, passed);
  t.read[0] = word.was;
  return t;
}

LaunchArgs intake_command_line(int argc, const char* const* argv) {
  LaunchArgs a;
  // Places past argc read as "", so a short command line leaves its later fields empty.
  auto arg = [&](int k) { return k < argc ? argv[k] : ""; };
  cut_to_field(a.path, arg(1));
  cut_to_field(a.option, arg(2));
  cut_to_field(a.baud, arg(3));
  cut_to_field(a.port, arg(4));
  cut_to_field(a.time, arg(5));
  cut_to_field(a.first, arg(6));
  cut_to_field(a.last, arg(7));
  cut_to_field(a.extra, arg(8));
  mask_words(a, CallerValue::first);
  mask_words(a, CallerValue::last);
  return a;
}

LaunchArgs intake_drop_fields(const DropFields& fields, int argc, const char* const* argv) {
  LaunchArgs a;
  cut_to_field(a.port, fields.port.passed);
  cut_to_field(a.baud, fields.baud.passed);
  cut_to_field(a.first, fields.first.passed);
  cut_to_field(a.time, fields.time.passed);
  std::memcpy(a.socket, fields.socket, sizeof a.socket);
  cut_to_field(a.path, argc > 1 ? argv[1] : "");
  cut_to_field(a.option, argc > 2 ? argv[2] : "");
  // Going in the order of the tail keeps the masked list in that order too; last is not filled in
  // this form.
  for (CallerValue v :
       {CallerValue::baud, CallerValue::port, CallerValue::time, CallerValue::first})
    mask_words(a, v);
  // The game takes its values by their places among its words: a value
  // without a word would hand its place to the next one.
  bool later_word = holds_word(a.first);
  // Walking back from the value nearest first lets one pass know whether a word follows. With
  // first "Al", time "30" and port and baud empty, both of those become "0". If first and time are
  // both empty, time stays empty, as no word follows it.
  for (CallerValue v : {CallerValue::time, CallerValue::port, CallerValue::baud}) {
    char* text = field_of(a, v);
    if (holds_word(text)) {
      later_word = true;
    } else if (later_word) {
      // Two bytes are the digit and its terminator, replacing any blanks the field held.
      std::memcpy(text, "0", 2);
      a.zeroed[static_cast<std::size_t>(v)] = true;
    }
  }
  return a;
}

LaunchArgs intake_drop_file(TextReader& door_sys, int argc, const char* const* argv) {
  return intake_drop_fields(read_drop_fields(door_sys, door_sys_layout), argc, argv);
}

}  // namespace zentu
