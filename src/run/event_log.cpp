// The run's log.
#include "run/event_log.hpp"

#include <string_view>

namespace zentu {
namespace {

int digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

LocalTime local_time_of(const char (&text)[local_time_size]) {
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::string_view t(text);
  LocalTime lt{};
  // The size test comes first, as it makes the fixed offsets valid: "Tue Dec 22 05:08:45 2026" is
  // 24 characters with its separators at 3, 7, 10, 13, 16 and 19.
  if (t.size() != local_time_size - 1 || t[3] != ' ' || t[7] != ' ' || t[10] != ' ' ||
      t[13] != ':' || t[16] != ':' || t[19] != ' ')
    return lt;
  const std::size_t m = months.find(t.substr(4, 3));
  const int day = digits(text + 8, 2), hour = digits(text + 11, 2);
  const int minute = digits(text + 14, 2), second = digits(text + 17, 2);
  const int year = digits(text + 20, 4);
  // Dec is found at 33 and gives 33 / 3 + 1 = 12; a match across two names, such as anF at 1, is
  // refused by the remainder.
  if (m == std::string_view::npos || m % 3 != 0 || day < 0 || hour < 0 || minute < 0 ||
      second < 0 || year < 0)
    return lt;
  return {year, static_cast<int>(m / 3) + 1, day, hour, minute, second};
}

void EventLog::open(Host& host, const char* host_path) {
  close();
  if (host_path == nullptr || host_path[0] == '\0') return;
  Place place;
  if (!host.host_file_place(host_path, place)) return;
  const Opened o = host.open_log(place);
  if (o.file == no_file) return;
  // Set only once a file is open, so on() also means that host_ may be used.
  host_ = &host;
  file_ = o.file;
}

LogLine* EventLog::begin() {
  if (!on()) return nullptr;
  char text[local_time_size];
  host_->local_time_text(host_->now(), text);
  // There is one line_ for the whole log: begin() starts it afresh, so the line before must have
  // been written by then.
  line_.begin(local_time_of(text), host_->process_id());
  line_.set_host_text(host_texts_in_cp437 ? TextKind::dos : TextKind::utf8);
  return &line_;
}

void EventLog::write(LogWait wait) {
  if (!on()) return;
  const std::string_view line = line_.finish();
  // A failed write is dropped: the run goes on as without a log.
  go_on_without(host_->append_line(file_, line.data(), line.size(), wait));
}

void EventLog::close() {
  if (file_ != no_file) host_->close(file_);
  file_ = no_file;
}

}  // namespace zentu
