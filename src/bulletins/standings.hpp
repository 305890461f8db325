// A standings row: position, name, points and rank title written into a
// copy of a version's blank row, straight into the bulletin's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bulletins/row_templates.hpp"
#include "text/dos_text_writer.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct RowColumns {
  std::size_t position, name, points, title;
};

// One version of the row: its blank template and the byte columns of its
// fields.
struct RowVersion {
  std::string_view row_template;
  RowColumns columns;
};
inline constexpr RowVersion ansi_row_version{ansi_row_template, {15, 32, 69, 89}};
inline constexpr RowVersion plain_row_version{plain_row_template, {4, 9, 36, 46}};

// A row grows by the digits of a position beyond position_chars; with its
// CR LF it always fits the writer's buffer.
static_assert(ansi_row_template.size() + 10 + 2 <= text_writer_buffer_size);

// Writes one row; nothing when out is not open. The texts are written as
// they stand (a row's fields are blank in its template, so a shorter text
// leaves blanks); a position of more digits than its field takes the whole
// field and the row grows, so no frame character is overwritten. The
// version's fields all lie after its position's field, and its row goes on
// for at least 7 bytes after it.
void write_row(TextWriter& out, const RowVersion& version, std::string_view title,
               std::string_view name, std::string_view points, std::uint32_t position);

// The same for each version, its template's sizes known when compiled.
void write_ansi_row(TextWriter& out, std::string_view title, std::string_view name,
                    std::string_view points, std::uint32_t position);
void write_plain_row(TextWriter& out, std::string_view title, std::string_view name,
                     std::string_view points, std::uint32_t position);

}  // namespace zentu
