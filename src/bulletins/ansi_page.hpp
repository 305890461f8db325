// A web page of an ANSI bulletin: the bulletin's bytes as written (DOS
// text) read by a terminal of one fixed 80-column line of cells, each line
// shown in a <pre> as UTF-8 text in spans of CSS classes for its colours.
//
// The terminal knows what the templates use: "ESC [ n ; ... m" (0 resets
// to grey on black, 1 bright, 22 normal, 30 to 37 and 39 the foreground,
// 40 to 47 and 49 the background; other numbers change nothing) and
// "ESC [ n C" (the cursor n cells right, the cells passed over left as
// they were: blank on the default background); any other "ESC [" sequence
// is read and shows nothing. CR returns to the line's first cell, LF ends
// the line; a character past the 80th cell goes on a new line, as a
// terminal wraps. A byte is shown by code page 437 (text/cp437), 0x7F as
// U+2302; an ESC that starts no sequence and every other byte below 32 is
// shown as "?", as the bulletins show a control byte of a game's text.
//
// Classes of <i> elements (upright, in the page's style): f0 to f7 the
// foregrounds of SGR 30 to 37, f8 to f15 the same made bright (SGR 1), b0
// to b7 the backgrounds of SGR 40 to 47; a cell of grey on black (f7 b0)
// stands in no element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bulletins/standings.hpp"
#include "text/byte_stream.hpp"
#include "text/dos_text_writer.hpp"

namespace zentu {

inline constexpr int page_columns = 80;

class AnsiPage final : public ByteSink {
 public:
  AnsiPage();
  // The page's head, up to its <pre>, into out, which then takes the whole
  // page: its title the BBS's name (code page 437, its blanks at the end
  // dropped), " - " and what the page shows (ASCII).
  void begin(TextWriter& out, std::string_view system_name, std::string_view shows);
  // Bytes of the ANSI bulletin as written.
  bool write(const char* buf, std::size_t size) override;
  // The last line, the </pre> and the end of the page.
  void end();
  // A standings row of the ANSI version as the terminal shows it, made
  // from the cells of the blank row (read by the terminal at begin) with
  // the texts put in, without reading the row's bytes: the same cells as
  // write_ansi_row's bytes give. False, and nothing written, where that
  // does not hold (a line begun, other colours than the row starts with,
  // a text longer than its field, a row that would wrap): the caller then
  // writes the row's bytes.
  bool put_row(std::string_view title, std::string_view name, std::string_view points,
               const PositionDigits& position);

 private:
  enum class State : std::uint8_t { text, escape, sequence };
  struct Cell {
    std::uint8_t byte;
    std::uint8_t colours;  // foreground (0 to 15) | background << 4
  };
  void put_byte(unsigned char c);
  void sequence_ends(unsigned char final_byte);
  void line_end();
  void put(std::string_view text);

  TextWriter* out_ = nullptr;
  State state_ = State::text;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  bool bright_ = false;
  static constexpr int max_parameters = 16;
  std::uint16_t parameters_[max_parameters] = {};
  int parameter_count_ = 0;
  bool in_parameter_ = false;
  int column_ = 0;
  int used_ = 0;  // cells shown in this line: up to the last one written
  Cell cells_[page_columns] = {};

  // The blank ANSI row as the terminal shows it, and the cell and the
  // width of each of its fields; the colours it starts and ends with.
  void read_blank_row();
  struct Field {
    int cell = 0;
    int width = 0;
  };
  struct BlankRow {
    bool ready = false;
    Cell cells[page_columns] = {};
    int used = 0;
    Field position, name, points, title;
    std::uint8_t foreground = 0, background = 0;
    bool bright = false;
  };
  BlankRow row_;

  // The longest HTML of a line: every cell in its own span and its widest
  // character.
  static constexpr std::size_t line_html_size = page_columns * (24 + 7 + 8) + 8;
  // The blank row as HTML between its fields, made with it where each
  // field's cells are of one colour: a row is then the pieces and the
  // fields' texts in turn, cell for cell what its cells give.
  void make_row_html();
  static constexpr int row_fields = 4;
  enum class FieldText : std::uint8_t { position, name, points, title };
  struct RowHtml {
    bool ready = false;
    char text[line_html_size] = {};
    // Piece k ends at end[k]; field k lies between pieces k and k + 1.
    std::size_t end[row_fields + 1] = {};
    FieldText field[row_fields] = {};
    int width[row_fields] = {};
    // The title field as last shown: neighbouring rows mostly share one.
    bool title_known = false;
    char title[page_columns] = {};
    std::size_t title_size = 0;
    char title_html[line_html_size] = {};
    std::size_t title_html_size = 0;
  };
  RowHtml html_;
};

// The UTF-8 of a code page 437 byte as a page or a document shows it: 0x7F
// as U+2302, a byte below 32 as "?" (shown_byte). Up to 3 bytes, into out;
// the count.
std::size_t page_character(unsigned char byte, char (&out)[4]);

// What a page or a document writes for each byte: its escape where
// escape(byte) names one (up to 7 bytes), else its page_character.
struct ShownByte {
  char text[8];
  std::uint8_t size;
};
struct ShownBytes {
  ShownByte of[256];
};
ShownBytes shown_bytes_with(const char* (*escape)(unsigned char byte));

}  // namespace zentu
