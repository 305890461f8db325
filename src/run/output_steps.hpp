// The run's output steps resolved as a check, in the run's order: each
// source of output_rows resolved by its step's resolve half
// (resolve_source_step: the game's directory entered again as the run
// enters it), then the outputs built from it; the note last.
#pragma once

#include "config/interface_config.hpp"
#include "platform/host.hpp"
#include "run/location.hpp"
#include "run/output_place.hpp"
#include "run/outputs.hpp"
#include "run/steps.hpp"

namespace zentu {

struct OutputStepsReport {
  OutputPlace outputs[output_count];  // by Output
  // By source_index; resolved: its step's directory was entered. The text
  // of a source's error is taken at once (a host may keep the details of
  // only the last few reasons it gave).
  SourceReport sources[source_count];
  bool resolved[source_count] = {};
  char source_error_text[source_count][error_text_size] = {};
};

// Every source, and every output of config (none when config is nullptr:
// zentu.cfg was not read), resolved as a check and as if every source
// were fresh; the game's directory (game_path's) is current at the start.
// A check goes on past a step the run would stop at: its report tells why.
void check_output_steps(Host& host, Location& location, const char* game_path,
                        const InterfaceConfig* config, OutputStepsReport& report);

}  // namespace zentu
