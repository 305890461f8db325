// The resolve half of writing an output (a bulletin or the note): its
// location entered and its file placed, as the act half (BulletinFile::open,
// write_closing_note) then opens it; in a check, also whether the host would
// refuse that open (Host::may_write_directory, may_replace, may_append). The
// act applies every refusal itself at open time: a check's verdict is a
// report, never a permission.
#pragma once

#include "platform/host.hpp"
#include "run/location.hpp"
#include "run/outputs.hpp"
#include "run/resolve_mode.hpp"
#include "run/stop.hpp"

namespace zentu {

struct OutputPlace {
  bool off = false;      // the path switches the output off
  bool entered = false;  // its location was entered
  // Stop::bad_path: why the path's location cannot be entered.
  EnterTrouble trouble;
  // Stop::quiet: why the host cannot give the file that name; place then
  // holds the path tried.
  HostError unnamed;
  Place place;
  // A check, once placed: the directory, whether it may be written, whether
  // the file is there, and why the run's open would be refused (a link not
  // followed, a file of another kind, one it may not replace or append to),
  // with its text taken at once (a host may keep the details of only the
  // last few reasons it gave) and how it is worded: refused_as.
  bool checked = false;
  HostDirectory directory;
  HostError writable;
  bool exists = false;
  HostError refused;
  const char* refused_as = "refused";
  char refused_text[error_text_size] = {};
};

// Resolves the output at path (appended: the note, else a bulletin that is
// replaced). Stop::none when it is switched off (out.off) or placed,
// Stop::bad_path when its location cannot be entered, Stop::quiet when the
// file cannot be given its name.
Stop resolve_output(Host& host, Location& location, const char* path, bool appended,
                    ResolveMode mode, OutputPlace& out);

// The resolve half of a file of a directory the run names by host path (a
// web file of ZENTU_WEB): the entry of name found case-blind, else name as
// given (Stop::quiet, out.unnamed too_long, when neither); in a check also
// whether the file is there and why the host would not let the run replace
// it (out.refused).
Stop resolve_in_directory(Host& host, const HostDirectory& dir, const char* name, ResolveMode mode,
                          OutputPlace& out);

}  // namespace zentu
