// Taking the caller's data.
#include "config/door32_name.hpp"
#include "config/drop_file_kinds.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"
#include "text/field_copy.hpp"

namespace zentu {
namespace {

// Opens the directory's entry of name (found case-blind) for reading. An
// entry there that does not open for another reason than being gone is
// kept in r, with the host's reason, for the report.
bool open_in(Host& host, const HostDirectory& dir, std::string_view name, SourceFile& file,
             CallerReport& r) {
  char text[host_name_size];
  cut_to_field(text, name);
  Place place;
  if (!host.find_entry(dir, text, EntryKind::any, place)) return false;
  if (file.open_at(place)) return true;
  if (file.error.kind != HostError::missing && !r.open_error.failed()) {
    r.file = place;
    r.open_error = file.error;
  }
  return false;
}

// The lookup in a directory, in the order of drop_file_kinds: the kind
// taken first is opened as the file read, each other one as a probe, and
// the kind chosen opened as the file read when it is not the first. One
// that is gone counts as missing, one that is there but cannot be opened
// stops the lookup with its reason.
bool look_in(Host& host, const HostDirectory& dir, SourceFile& file, CallerReport& r) {
  r.looked_in_directory = true;
  r.directory = dir;
  const std::string_view first = drop_file_kind_at(1).name;
  {
    SourceFile probe(host);
    const DropFileChoice choice = choose_drop_file([&](std::string_view name) {
      return open_in(host, dir, name, name == first ? file : probe, r);
    });
    r.kind = choice.kind;
    r.both_present = choice.both_present;
    r.also = choice.also;
  }
  if (const DropFileKindRow* chosen = drop_file_kind(r.kind);
      chosen != nullptr && chosen->name != first && !open_in(host, dir, chosen->name, file, r))
    r.kind = DropFileKind::none;
  if (r.kind == DropFileKind::none) {
    r.file_found = r.open_error.failed();
    return false;
  }
  r.open_error = {};
  r.file = file.place();
  r.file_found = true;
  return true;
}

// The drop file the options name, or the one of the current directory.
bool open_drop_file(Host& host, const Options& options, SourceFile& file, CallerReport& r) {
  HostDirectory dir;
  if (options.drop_file == nullptr) {
    if (!host.find_directory("", dir)) return false;
    return look_in(host, dir, file, r);
  }
  if (host.host_directory(options.drop_file, dir)) return look_in(host, dir, file, r);
  if (!host.host_file_place(options.drop_file, r.file)) return false;
  r.file_found = true;
  r.kind = kind_of_named_file(options.drop_file);
  if (file.open_at(r.file)) return true;
  if (file.error.kind != HostError::missing) r.open_error = file.error;
  r.kind = DropFileKind::none;
  return false;
}

}  // namespace

Stop take_caller_data(Host& host, const Options& options, int argc, const char* const* argv,
                      LaunchArgs& args, CallerReport& r, ResolveMode mode) {
  r = CallerReport{};
  const int n = positional_count(options, argc);
  // The forms count from the first positional argument: pos[1] is it.
  const char* const* pos = argv + options.first_positional - 1;
  const int pos_argc = n + 1;
  r.arguments = n;
  r.named = options.drop_file;
  if (n >= 5) {
    args = intake_command_line(pos_argc, pos);
    r.form = CallerReport::command_line;
    r.drop_file_ignored = options.drop_file != nullptr;
    return Stop::none;
  }
  SourceFile file(host);
  if (!open_drop_file(host, options, file, r)) {
    r.usage = r.file_found ? CallerReport::drop_file_unopened : CallerReport::no_drop_file;
    if (mode == ResolveMode::check && n >= 1) {
      r.checked_without_drop_file = true;
      args = intake_command_line((n < 2 ? n : 2) + 1, pos);
    }
    return Stop::long_usage;
  }
  if (n <= 1) {
    r.usage = CallerReport::too_few_arguments;
    return Stop::short_usage;
  }
  const Door32NameSetting name = door32_name_of(host.environment(door32_name_setting));
  r.fields = read_drop_fields(file.reader, caller_layout(r.kind, name.name));
  args = intake_drop_fields(r.fields, pos_argc, pos);
  r.form = CallerReport::drop_file;
  // A handle is taken for the caller's connection only when it is one.
  if (args.socket[0] != '\0') {
    r.socket_error = host.check_socket(args.socket);
    args.socket_refused = r.socket_error.failed();
  }
  return Stop::none;
}

}  // namespace zentu
