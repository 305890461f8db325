// Where a bare name of the run is, in the current drive's current directory
// (before any drive holds the run: the directory it started in).
#pragma once

#include <cstring>
#include <string_view>

#include "platform/host.hpp"

namespace zentu {

// The entry of that name, found case-blind; false when there is none.
inline bool place_to_read(Host& host, const char* name, Place& out) {
  HostDirectory here;
  return host.find_directory("", here) && host.find_entry(here, name, EntryKind::any, out);
}

// Why the current directory is not reached as the run reaches files in it
// (a link it does not follow on the way); none when it is. A check tells
// nothing behind such a link, not even what is missing there.
inline HostError refused_link_here(Host& host) {
  HostDirectory here;
  if (!host.find_directory("", here)) return {};
  const HostError why = host.may_write_directory(here);
  return why.kind == HostError::untrusted ? why : HostError{};
}

// The entry found, else the name as given, for a file written there.
inline bool place_to_write(Host& host, const char* name, Place& out) {
  HostDirectory here;
  if (!host.find_directory("", here)) return false;
  return host.find_entry(here, name, EntryKind::any, out) || host.place_as_given(here, name, out);
}

// The place of a configured output in the current directory: the entry of
// its bare name, else that name as given. Before that, the host judges the
// file name as the path gives it, uncut, and the bare name cut from it: a
// name the host cannot give a file (a stream "INFO.TXT:X", a final dot that
// the host would drop) cannot be written, whatever the cut made of it.
// HostError::none, or why not; out then holds the path tried, for the log.
inline HostError place_output(Host& host, std::string_view file_name, const char* bare,
                              Place& out) {
  HostDirectory here;
  if (!host.find_directory("", here)) return {HostError::missing, 0};
  HostError why = host.check_name(file_name);
  if (!why.failed()) why = host.check_name(bare);
  if (!why.failed() && place_to_write(host, bare, out)) return {};
  // The directory and the name as the path gives it, for the log line.
  const std::size_t dir_length = std::strlen(here.path);
  std::size_t n = 0;
  if (dir_length + 1 < sizeof out.path) {
    std::memcpy(out.path, here.path, dir_length);
    n = dir_length;
    out.path[n++] = '/';
  }
  out.name_at = n;
  const std::string_view shown = why.failed() ? file_name : std::string_view(bare);
  const std::size_t room = sizeof out.path - 1 - n;
  const std::size_t take = shown.size() < room ? shown.size() : room;
  std::memcpy(out.path + n, shown.data(), take);
  out.path[n + take] = '\0';
  return why.failed() ? why : HostError{HostError::too_long, 0};
}

}  // namespace zentu
