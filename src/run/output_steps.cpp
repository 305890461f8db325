// The run's output steps resolved as a check.
#include "run/output_steps.hpp"

namespace zentu {

void check_output_steps(Host& host, Location& location, const char* game_path,
                        const InterfaceConfig* config, OutputStepsReport& report) {
  int source = -1;
  for (const OutputRow& row : output_rows) {
    // A source is resolved at its first row only. The rows give indices 0, 0, 1, 1, 2, 2 and then
    // -1 for the note, so only a rising index starts a new source.
    if (const int index = source_index(row.source); index > source) {
      source = index;
      SourceReport& found = report.sources[index];
      report.resolved[index] =
          resolve_source_step(host, location, game_path, row.source, ResolveMode::check, found);
      if (found.error.failed())
        host.error_text(found.error, report.source_error_text[index], error_text_size);
    }
    // Tested after the source step, so a missing configuration skips the outputs while every
    // source is still reported.
    if (config == nullptr) continue;
    go_on_without(resolve_output(host, location, output_path(*config, row.output),
                                 output_appended(row.output), ResolveMode::check,
                                 report.outputs[static_cast<int>(row.output)]));
  }
}

}  // namespace zentu
