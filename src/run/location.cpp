// Saving, entering and restoring locations.
#include "run/location.hpp"

#include <cstring>

#include "text/drive_letter.hpp"
#include "text/field_copy.hpp"
#include "text/text_fields.hpp"

namespace zentu {

int drive_prefix_number(const char* path) {
  // The empty test comes first, so that path[1] is not read beyond the terminator of "".
  if (path[0] == '\0' || path[1] != ':') return 0;
  const int drive = drive_letter_number(path[0]);
  return drive >= 3 ? drive : 0;
}

PathParts split_path(const char* path) {
  PathParts parts;
  const char* p = path;
  // Skips any character before a colon, also prefixes that drive_prefix_number answers with 0. So
  // "A:\Other\x" gives the directory "\Other\", which enter_location looks for on the drive it
  // already had.
  if (p[0] != '\0' && p[1] == ':') p += 2;
  const char* last_separator = nullptr;
  for (const char* q = p; *q; ++q)
    if (*q == '\\' || *q == '/') last_separator = q;
  const char* rest = last_separator ? last_separator + 1 : p;
  parts.directory_length = static_cast<std::size_t>(rest - p);
  cut_to_field(parts.directory, std::string_view(p, parts.directory_length));
  // The dot is looked for after the last separator only, so "\KDV.DIR\GAME" has no extension. The
  // last dot counts: "A.B.C" gives the name "A.B" and the extension ".C".
  const char* dot = std::strrchr(rest, '.');
  const char* end = rest + std::strlen(rest);
  const char* name_end = dot ? dot : end;
  cut_to_field(parts.name, std::string_view(rest, static_cast<std::size_t>(name_end - rest)));
  cut_to_field(parts.extension,
               std::string_view(name_end, static_cast<std::size_t>(end - name_end)));
  return parts;
}

// The answer points into path, so it is valid only as long as that text is.
std::string_view path_file_name(const char* path) {
  const char* rest = path[0] != '\0' && path[1] == ':' ? path + 2 : path;
  for (const char* q = rest; *q; ++q)
    if (*q == '\\' || *q == '/') rest = q + 1;
  return rest;
}

bool directory_part_too_long(const PathParts& parts) {
  // A directory part that is not empty ends in its separator.
  const std::size_t without_separator = parts.directory_length > 0 ? parts.directory_length - 1 : 0;
  return without_separator > directory_part_chars;
}

bool save_location(Host& host, Location& location) {
  location.saved_drive = host.current_drive();
  if (location.saved_drive == 0) return host.find_directory("", location.saved_outside);
  return host.current_directory(location.saved_directory, sizeof location.saved_directory);
}

bool enter_location(Host& host, Location& loc, const char* path) {
  // The drive is stored before anything is tested and stays after a failure; explain_location
  // depends on that, and so does a later path without a prefix.
  if (int drive = drive_prefix_number(path)) loc.location_drive = drive;
  host.select_drive(loc.location_drive);

  PathParts parts = split_path(path);
  strip_trailing(parts.directory, '\\');
  // The bare name is joined from the cut parts, so "RANKS.ANSI" becomes "RANKS.ANS". It is set
  // even when the tests below refuse the path.
  std::size_t n = std::strlen(parts.name);
  std::memcpy(loc.bare_file_name, parts.name, n);
  std::memcpy(loc.bare_file_name + n, parts.extension, std::strlen(parts.extension) + 1);
  // A selection that did not take would leave the path on the current
  // drive.
  if (host.current_drive() != loc.location_drive) return false;
  // This test reads directory_length, which strip_trailing above does not change. A part of 130
  // characters with its final separator passes; 131 is refused before the host changes directory.
  if (directory_part_too_long(parts)) return false;
  return host.change_directory(parts.directory);
}

void explain_location(Host& host, const Location& loc, const char* path, EnterTrouble& out) {
  out = EnterTrouble{};
  out.drive = loc.location_drive;
  // The tests follow the order of enter_location, so the first one that holds is the one that
  // stopped it. A change to the order there must be made here too.
  if (host.current_drive() != loc.location_drive) {
    out.kind = EnterTrouble::drive_not_mapped;
    return;
  }
  PathParts parts = split_path(path);
  if (directory_part_too_long(parts)) {
    out.kind = EnterTrouble::directory_too_long;
    return;
  }
  strip_trailing(parts.directory, '\\');
  out.kind = EnterTrouble::directory;
  out.why = host.explain_directory(parts.directory, out.tried, sizeof out.tried);
  // The host finds nothing wrong now: it failed all the same.
  if (!out.why.failed()) out.why = {HostError::other, 0};
}

bool restore_location(Host& host, const Location& location) {
  // Mirrors save_location: with saved_drive 0 only saved_outside was filled, so saved_directory
  // must not be used.
  if (location.saved_drive == 0) return host.return_to(location.saved_outside);
  host.select_drive(location.saved_drive);
  return host.change_directory(location.saved_directory);
}

}  // namespace zentu
