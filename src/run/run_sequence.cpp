// The run sequence.
#include "run/run_sequence.hpp"

#include "bulletins/closing_note.hpp"
#include "bulletins/information.hpp"
#include "bulletins/standings.hpp"
#include "config/game_settings.hpp"
#include "config/interface_config.hpp"
#include "run/game_launch.hpp"
#include "run/run_state.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

// Takes the caller's data in the form the argument count selects; ends the
// run with exit code 1 when a usage text is due.
void take_caller_data(RunState& run, int argc, const char* const* argv) {
  const int n = argc - 1;
  if (n >= 5) {
    intake_command_line(run.args, argc, argv);
    return;
  }
  FileHandle door_sys = run.host.open_read("door.sys");
  if (door_sys == no_file) {
    write_console(run, long_usage_text);
    run.host.exit_process(1);
  }
  if (n <= 1) {
    run.host.close(door_sys);
    write_console(run, short_usage_text);
    run.host.exit_process(1);
  }
  run.reader.attach(run.host, door_sys);
  intake_drop_file(run.args, run.reader, argc, argv);
}

}  // namespace

void run_zentu(RunState& run, int argc, const char* const* argv) {
  write_console(run, banner_line);
  write_console(run, banner_notice);
  write_console(run, "\n\n");
  take_caller_data(run, argc, argv);

  save_location(run);
  enter_location(run, run.args.path);
  launch_game(run);

  read_interface_config(run);
  if (import_game_settings(run) == 1) {
    fill_information_ansi(run);
    fill_information_plain(run);
    write_information_ansi(run);
    write_information_plain(run);
  }
  const InterfaceConfig& c = run.config;
  write_standings(run, "winners.kdv", c.ranks_ansi_path, c.ranks_plain_path, kind_ranks);
  write_standings(run, "winners.top", c.fame_ansi_path, c.fame_plain_path, kind_hall_of_fame);
  write_closing_note(run);
  restore_and_exit(run);
}

}  // namespace zentu
