// The standings and information documents.
#include "bulletins/standings_json.hpp"

#include <cstring>

#include "bulletins/ansi_page.hpp"
#include "bulletins/information.hpp"

namespace zentu {
namespace {

// The key and the bulletin's label of each value place, in the order of
// information_fills.
struct SettingName {
  const char* key;
  const char* label;
};
constexpr SettingName setting_names[] = {
    {"max_games", "Max number of games"},
    {"max_games_per_player", "Max number of games/player"},
    {"max_game_minutes", "Max game time limit (min)"},
    {"min_hours_between_turns", "Min hours between turns"},
    {"days_delete_completed", "Number of days before deleting completed games"},
    {"max_countries_transferred", "Max countries transfered"},
    {"days_max_turns_missed", "Number of days before max turns missed"},
    {"days_delete_forgotten", "Number of days before deleting forgotten games"},
    {"points_3_players", "Normal Games: 3 player game"},
    {"points_4_players", "Normal Games: 4 player game"},
    {"points_5_players", "Normal Games: 5 player game"},
    {"points_6_players", "Normal Games: 6 player game"},
    {"one_survivor_alive", "Team Games: One Surviving Partner - Alive"},
    {"one_survivor_dead", "Team Games: One Surviving Partner - Dead"},
    {"two_survivors_winner", "Team Games: Two Surviving Partners - Winner"},
    {"two_survivors_other", "Team Games: Two Surviving Partners - Other"},
    {"points_eliminating", "Eliminating a player"},
    {"team_eliminator_points", "Eliminating a Player Points - Eliminator"},
    {"team_partner_points", "Eliminating a Player Points - Partner"},
    {"points_eliminated", "Getting Eliminated"},
    {"promotion_step", "Promotion every"},
    {"days_play_partner_turns", "Number of days before playing partner's turns"},
    {"points_surrendering", "Surrendering"},
};
// The counts alone are compared: the entries are paired by index, so a setting added, removed or
// moved in one table needs the same change in the other, or values land under the wrong keys.
static_assert(sizeof setting_names / sizeof setting_names[0] ==
              sizeof information_fills / sizeof information_fills[0]);

// Each byte of a text as a JSON string holds it.
const char* json_escape(unsigned char b) {
  // A nullptr means no JSON escape for this byte, which leaves its form to shown_bytes_with. The
  // longest escape here has 6 characters, the figure string_room counts with.
  return b == '"'    ? "\\\""
         : b == '\\' ? "\\\\"
         : b == '<'  ? "\\u003c"
         : b == '>'  ? "\\u003e"
         : b == '&'  ? "\\u0026"
                     : nullptr;
}

// The table is built at the first call and kept for the whole run, so later strings cost one
// lookup per byte and the returned reference stays valid.
const ShownBytes& json_bytes() {
  static const ShownBytes table = shown_bytes_with(json_escape);
  return table;
}

// Shortens the view without copying, so the result still points into the caller's text. A text of
// blanks alone becomes empty.
std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Writes into a buffer reserved for a whole piece of known bound.
class Piece {
 public:
  explicit Piece(char* at) : at_(at) {}
  // Copies s unescaped and checks no bound: it suits JSON syntax and values that need no escape,
  // such as a kind or an ISO 8601 instant. Texts with arbitrary bytes go through string.
  Piece& raw(std::string_view s) {
    std::memcpy(at_ + n_, s.data(), s.size());
    n_ += s.size();
    return *this;
  }
  // A JSON string of code page 437 bytes, quotes included.
  Piece& string(std::string_view s) {
    const ShownBytes& t = json_bytes();
    at_[n_++] = '"';
    for (const char c : s) {
      const ShownByte& j = t.of[static_cast<unsigned char>(c)];
      // The entry's whole array is copied, a fixed size, but n_ moves on by j.size, so the next
      // write covers the surplus. After the last byte of s that surplus still has to lie within
      // the reserved bound.
      std::memcpy(at_ + n_, j.text, sizeof j.text);
      n_ += j.size;
    }
    at_[n_++] = '"';
    return *this;
  }
  Piece& number(long long v) {
    char digits[24];
    std::size_t d = 0;
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic, because negating the lowest long long would
    // overflow: -32768 becomes 0 - (2^64 - 32768) = 32768. It has at most 20 digits, so 24 places
    // are enough.
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do digits[d++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    if (negative) at_[n_++] = '-';
    while (d > 0) at_[n_++] = digits[--d];
    return *this;
  }
  std::size_t size() const { return n_; }

 private:
  char* at_;
  std::size_t n_ = 0;
};

// Room for a JSON string of n bytes: each escaped as 6 at the most.
constexpr std::size_t string_room(std::size_t n) { return 6 * n + 8 + 2; }

// Piece's bound for a text of its own: written through a buffer of that
// bound, or through put_bytes for the head's name.
template <typename Fill>
void with_piece(TextWriter& out, std::size_t bound, Fill fill) {
  // The bound is reserved in one go, as Piece does not check for room. On null, fill is not run
  // and the piece is left out; otherwise commit counts the bytes really made, not the bound.
  char* at = out.reserve(bound);
  if (at == nullptr) return;
  Piece p(at);
  fill(p);
  out.commit(p.size());
}

void write_head(TextWriter& out, const DocumentHead& head) {
  const std::string_view name = without_trailing_blanks(head.system_name);
  // The 128 covers the fixed syntax, 50 bytes, and the version number. Text added to the head
  // below has to stay within it.
  with_piece(out, string_room(name.size()) + head.kind.size() + head.updated.size() + 128,
             [&](Piece& p) {
               p.raw("{\"schema_version\":")
                   .number(web_schema_version)
                   .raw(",\"kind\":\"")
                   .raw(head.kind)
                   .raw("\",\"bbs\":")
                   .string(name)
                   .raw(",\"updated\":\"")
                   .raw(head.updated)
                   .raw("\",\n");
             });
}

}  // namespace

// Leaves the object and its rows array open: rows follow, the first one with first set, and
// write_listing_end closes both. With no rows at all the result is still valid JSON.
void write_listing_head(TextWriter& out, const DocumentHead& head) {
  write_head(out, head);
  out.put_bytes("\"rows\":[");
}

void write_listing_row(TextWriter& out, bool first, std::uint32_t position, std::string_view name,
                       std::string_view points, std::int16_t points_value, std::string_view title) {
  title = without_trailing_blanks(title);
  // The title is counted at one byte a character, so it has to be plain text without escapes, as
  // rank titles are. The 128 takes the fixed syntax, 62 bytes, up to 10 digits of position and 6
  // characters of points_value.
  with_piece(out, string_room(name.size()) + string_room(points.size()) + title.size() + 128,
             [&](Piece& p) {
               // The comma goes before each later row instead of after each row, so the writer
               // need not know which row is the last.
               p.raw(first ? "\n{\"position\":" : ",\n{\"position\":")
                   .number(position)
                   .raw(",\"name\":")
                   .string(name)
                   .raw(",\"points_text\":")
                   .string(points)
                   .raw(",\"points_value\":")
                   .number(points_value)
                   .raw(",\"rank\":")
                   .string(title)
                   .raw("}");
             });
}

void write_listing_end(TextWriter& out) { out.put_bytes("\n]}\n"); }

void write_information_document(TextWriter& out, const DocumentHead& head,
                                const GameSettings& settings) {
  write_head(out, head);
  out.put_bytes("\"settings\":[");
  bool first = true;
  for (std::size_t i = 0; i < sizeof setting_names / sizeof setting_names[0]; ++i) {
    const SettingName& s = setting_names[i];
    // The same index reads the value here and the key and label above, which is why both tables
    // must keep one order.
    const std::string_view value = without_trailing_blanks(information_fills[i].value(settings));
    // Each setting is a piece of its own, so the bound reserved at one time is that of a single
    // setting, not of the whole document.
    with_piece(out, string_room(value.size()) + std::strlen(s.label) * 6 + 128, [&](Piece& p) {
      p.raw(first ? "\n{\"key\":\"" : ",\n{\"key\":\"")
          .raw(s.key)
          .raw("\",\"label\":")
          .string(s.label)
          .raw(",\"value\":")
          .string(value)
          .raw("}");
    });
    first = false;
  }
  out.put_bytes("\n]}\n");
}

}  // namespace zentu
