// The JSON documents of the standings and the information: the data behind
// each bulletin, for a web site's own pages, in the form that
// share/standings.schema.json describes (its version is web_schema_version).
// Every text is code page 437 shown as UTF-8 (a control byte as "?", as the
// bulletins show it), escaped for JSON, and "<", ">" and "&" as \u escapes
// too, so that a document can stand inside a page's markup.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/game_settings.hpp"
#include "text/dos_text_writer.hpp"

namespace zentu {

inline constexpr int web_schema_version = 1;

// What a document's head says: which listing ("ranks", "fame",
// "information"), the BBS's name, the Updated instant in ISO 8601.
struct DocumentHead {
  std::string_view kind;
  std::string_view system_name;  // code page 437, its blanks at the end dropped
  std::string_view updated;      // ASCII
};

// A listing's head, up to its first row.
void write_listing_head(TextWriter& out, const DocumentHead& head);
// One row; first: no comma before it. The title's blanks at the end are
// dropped; the name and the points as read.
void write_listing_row(TextWriter& out, bool first, std::uint32_t position, std::string_view name,
                       std::string_view points, std::int16_t points_value, std::string_view title);
void write_listing_end(TextWriter& out);
// The information document, whole: each setting with its key, its label in
// the bulletin and its value (its blanks at the end dropped).
void write_information_document(TextWriter& out, const DocumentHead& head,
                                const GameSettings& settings);

}  // namespace zentu
