// Resolving an output's place.
#include "run/output_place.hpp"

#include "config/interface_config.hpp"
#include "run/file_places.hpp"

namespace zentu {
namespace {

// Why the run would refuse the file at place: replaced (a bulletin), or
// appended to (the note: also opened as the run opens it, under the same
// rules, but for reading, so that nothing is written). as: how to word it.
HostError refusal(Host& host, const Place& place, bool appended, bool exists, const char** as) {
  const HostError why = appended ? host.may_append(place) : host.may_replace(place);
  if (why.failed() && exists && why.kind != HostError::untrusted)
    *as = appended ? "cannot be appended to" : "cannot be replaced";
  if (why.failed() || !appended || !exists) return why;
  const Opened o = host.open_read(place);
  if (o.file != no_file) {
    host.close(o.file);
    return {};
  }
  // Reading alone may be denied where appending is not.
  return o.error.kind == HostError::denied ? HostError{} : o.error;
}

// A check's findings in the directory entered, the file placed.
void check_place(Host& host, const Location& location, bool appended, OutputPlace& out) {
  out.checked = true;
  out.writable = host.may_write_directory(out.directory);
  // Nothing behind a link that is not followed is told.
  if (out.writable.kind == HostError::untrusted) {
    out.refused = out.writable;
  } else {
    Place found;
    out.exists = host.find_entry(out.directory, location.bare_file_name, EntryKind::any, found);
    out.refused = refusal(host, out.place, appended, out.exists, &out.refused_as);
  }
  if (out.refused.failed()) host.error_text(out.refused, out.refused_text, sizeof out.refused_text);
}

}  // namespace

Stop resolve_output(Host& host, Location& location, const char* path, bool appended,
                    ResolveMode mode, OutputPlace& out) {
  out = OutputPlace{};
  if (is_disabled_path(path)) {
    out.off = true;
    return Stop::none;
  }
  if (!enter_location(host, location, path)) {
    explain_location(host, location, path, out.trouble);
    return Stop::bad_path;
  }
  // A check tells a directory it cannot read as one not entered.
  if (mode == ResolveMode::check && !host.find_directory("", out.directory)) return Stop::bad_path;
  out.entered = true;
  out.unnamed = place_output(host, path_file_name(path), location.bare_file_name, out.place);
  if (out.unnamed.failed()) return Stop::quiet;
  if (mode == ResolveMode::check) check_place(host, location, appended, out);
  return Stop::none;
}

Stop resolve_in_directory(Host& host, const HostDirectory& dir, const char* name, ResolveMode mode,
                          OutputPlace& out) {
  out = OutputPlace{};
  out.entered = true;
  out.exists = host.find_entry(dir, name, EntryKind::any, out.place);
  if (!out.exists && !host.place_as_given(dir, name, out.place)) {
    out.unnamed = {HostError::too_long, 0};
    return Stop::quiet;
  }
  if (mode == ResolveMode::run) return Stop::none;
  out.checked = true;
  out.refused = host.may_replace(out.place);
  if (out.refused.failed()) host.error_text(out.refused, out.refused_text, sizeof out.refused_text);
  return Stop::none;
}

}  // namespace zentu
