// Writing the information bulletins.
#include "bulletins/information.hpp"
#include "run/bulletin_file.hpp"
#include "run/steps.hpp"

namespace zentu {
namespace {

// Both variants run through here: fill the lines, start the file with its frame, write the body,
// finish the frame, commit. Each way out makes exactly one report_bulletin call.
Stop write_information(Host& host, Location& location, const char* path, const FrameVersion& frame,
                       const InformationVersion& body, const InterfaceConfig& config,
                       const GameSettings& settings, const UpdatedStamp& stamp,
                       OutputReport& report) {
  BulletinFile file(host);
  // A disabled path is no failure: it is reported with Stop::none before the location is used, and
  // the caller goes on.
  if (is_disabled_path(path)) {
    report_bulletin(file, path, Stop::none, false, report);
    return Stop::none;
  }
  InformationLines lines;
  fill_information(body, settings, lines);
  const FrameValues values = frame_values(config, stamp);
  // When the start fails, the body is not written and nothing is committed; the Stop goes both
  // into the report and back to the caller.
  if (Stop stop = start_bulletin(file, location, path, frame, kind_information, values);
      stop != Stop::none) {
    report_bulletin(file, path, stop, false, report);
    return stop;
  }
  write_information_body(file.writer(), lines);
  finish_bulletin(file, frame, values);
  // The commit comes after the frame is finished. Its answer goes into the report only, so the
  // returned Stop is none either way.
  report_bulletin(file, path, Stop::none, commit_bulletin(file), report);
  return Stop::none;
}

}  // namespace

Stop write_information_ansi(Host& host, Location& location, const InterfaceConfig& config,
                            const GameSettings& settings, const UpdatedStamp& stamp,
                            OutputReport& report) {
  return write_information(host, location, config.info_ansi_path, ansi_frame_version,
                           ansi_information_version, config, settings, stamp, report);
}

Stop write_information_plain(Host& host, Location& location, const InterfaceConfig& config,
                             const GameSettings& settings, const UpdatedStamp& stamp,
                             OutputReport& report) {
  return write_information(host, location, config.info_plain_path, plain_frame_version,
                           plain_information_version, config, settings, stamp, report);
}

}  // namespace zentu
