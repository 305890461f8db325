// Where a bare name of the run is, in the current drive's current directory
// (before any drive holds the run: the directory it started in).
#pragma once

#include "platform/host.hpp"

namespace zentu {

// The entry of that name, found case-blind; false when there is none.
inline bool place_to_read(Host& host, const char* name, Place& out) {
  HostDirectory here;
  return host.find_directory("", here) && host.find_entry(here, name, EntryKind::any, out);
}

// The entry found, else the name as given, for a file written there.
inline bool place_to_write(Host& host, const char* name, Place& out) {
  HostDirectory here;
  if (!host.find_directory("", here)) return false;
  return host.find_entry(here, name, EntryKind::any, out) || host.place_as_given(here, name, out);
}

}  // namespace zentu
