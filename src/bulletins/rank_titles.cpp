// Rank titles and promotion levels.
#include "bulletins/rank_titles.hpp"

#include "text/text_fields.hpp"

namespace zentu {
namespace {

constexpr const char* titles[] = {
    "Civilian",          "Private",        "Private First Class", "Lance Corporal",
    "Corporal",          "Sergeant",       "Staff Sergeant",      "Sergeant First Class",
    "Master Sergeant",   "Sergeant Major", "Second Lieutenant",   "First Lieutenant",
    "Captian",           "Major",          "Lieutenant Colonel",  "Colonel",
    "Brigadier General", "Major General",  "Lieutenant General",  "Five Star General",
};
// The last index of titles, which has 20 entries; a longer or shorter table needs this changed
// with it.
constexpr int top_level = 19;

}  // namespace

// Levels outside the table take its nearest end: -1 gives "Civilian", 50 gives "Five Star
// General". The padding comes after the copy, as it extends the text already in title.
void rank_title(std::int16_t level, char* title) {
  int index = level < 0 ? 0 : (level > top_level ? top_level : level);
  copy_span(titles[index], title, 0, static_cast<std::uint16_t>(rank_title_read_chars));
  pad_right(title, ' ', rank_title_width);
}

}  // namespace zentu
