// Drop file values.
#include "config/drop_file_fields.hpp"

#include <cstring>

#include "text/field_copy.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// The group's reads; line holds the last one. False when a read found no
// line: the reads after it are not made.
bool read_group(TextReader& in, const DropGroup& group, char (&line)[drop_line_limit]) {
  line[0] = '\0';
  for (std::uint8_t i = 0; i < group.count; ++i)
    if (in.read_cut_line(line, group.limits[i]) == 0) return false;
  return true;
}

// A value that is its group's last line up to the line end, cut to the
// capacity.
template <std::size_t C>
void take_line(TextReader& in, const DropGroup& group, DropValue<C>& value) {
  char line[drop_line_limit];
  value.complete = read_group(in, group, line);
  if (!value.complete) return;
  copy_until(line, value.read, '\n');
  cut_to_field(value.passed, value.read);
}

void take_port(TextReader& in, const DropGroup& group, PortRule rule,
               DropValue<port_chars>& value) {
  char line[drop_line_limit];
  value.complete = read_group(in, group, line);
  if (!value.complete) return;
  copy_until(line, value.read, '\n');
  if (rule == PortRule::digit_at_index_3) {
    copy_span(line, value.passed, drop_file_port_index, port_chars);
  } else {
    cut_to_field(value.passed, line[0] == '0' ? "0" : "1");
  }
}

}  // namespace

const DropLayout& layout_of(DropFileKind kind) {
  return kind == DropFileKind::door32_sys ? door32_sys_layout : door_sys_layout;
}

void door32_socket(const char* comm_type, const char* handle, char (&out)[socket_chars + 1]) {
  out[0] = '\0';
  if (std::strcmp(comm_type, "2") != 0) return;
  const std::size_t n = std::strlen(handle);
  if (n == 0 || n > socket_chars) return;
  bool zero = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (handle[i] < '0' || handle[i] > '9') return;
    zero = zero && handle[i] == '0';
  }
  if (zero) return;
  // A handle is a 64-bit value at the most: a larger number names none.
  if (n == socket_chars && std::strcmp(handle, "18446744073709551615") > 0) return;
  std::memcpy(out, handle, n + 1);
}

DropFields read_drop_fields(TextReader& in, const DropLayout& layout) {
  DropFields f;
  take_port(in, layout.port, layout.port_rule, f.port);
  if (layout.port_rule == PortRule::comm_type && f.port.complete && layout.baud.count == 2) {
    // DOOR32.SYS: line 2, the handle, is the baud group's first read.
    char handle[drop_line_limit];
    char line[drop_line_limit];
    f.baud.complete = in.read_cut_line(handle, layout.baud.limits[0]) != 0 &&
                      in.read_cut_line(line, layout.baud.limits[1]) != 0;
    if (f.baud.complete) {
      copy_until(line, f.baud.read, '\n');
      cut_to_field(f.baud.passed, f.baud.read);
      char handle_text[drop_line_limit];
      copy_until(handle, handle_text, '\n');
      door32_socket(f.port.read, handle_text, f.socket);
    }
  } else {
    take_line(in, layout.baud, f.baud);
  }
  take_line(in, layout.name, f.first);
  take_line(in, layout.time, f.time);
  return f;
}

}  // namespace zentu
