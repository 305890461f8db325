// The terminal that turns an ANSI bulletin into a web page.
#include "bulletins/ansi_page.hpp"

#include <cstring>

#include "text/cp437.hpp"
#include "text/shown_text.hpp"

namespace zentu {
namespace {

// The page's head up to the title, and from the title to the <pre>. The
// page loads nothing and runs nothing; its policy says so to the browser.
constexpr std::string_view head_start =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n"
    "<title>";
// The 16 CGA colours, in the order of SGR 30 to 37 and then bright.
constexpr std::string_view head_end =
    "</title>\n"
    "<style>\n"
    "body{margin:0;background:#000}\n"
    "pre{margin:0;padding:1em;font-family:\"DejaVu Sans Mono\",\"Courier New\",monospace;"
    "line-height:1.15;color:#aaa;background:#000}\n"
    "pre i{font-style:normal}\n"
    ".f0{color:#000}.f1{color:#a00}.f2{color:#0a0}.f3{color:#a50}"
    ".f4{color:#00a}.f5{color:#a0a}.f6{color:#0aa}.f7{color:#aaa}\n"
    ".f8{color:#555}.f9{color:#f55}.f10{color:#5f5}.f11{color:#ff5}"
    ".f12{color:#55f}.f13{color:#f5f}.f14{color:#5ff}.f15{color:#fff}\n"
    ".b0{background:#000}.b1{background:#a00}.b2{background:#0a0}.b3{background:#a50}"
    ".b4{background:#00a}.b5{background:#a0a}.b6{background:#0aa}.b7{background:#aaa}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<pre>\n";
constexpr std::string_view page_end = "</pre>\n</body>\n</html>\n";

// The low four bits hold the foreground and the next three the background, so 7 is foreground 7 on
// background 0. Text in these colours stands outside any span, since the style of the <pre>
// already gives them.
constexpr std::uint8_t default_colours = 7;  // grey on black

// What a page shows for each byte: its UTF-8, with the characters that
// HTML reads escaped.
const char* html_escape(unsigned char b) {
  // A null result means the byte needs no escape, and shown_bytes_with then falls back to
  // page_character.
  return b == '&' ? "&amp;" : b == '<' ? "&lt;" : b == '>' ? "&gt;" : nullptr;
}

const ShownBytes& shown_bytes() {
  static const ShownBytes table = shown_bytes_with(html_escape);
  return table;
}

// "<i class=fN>" or "<i class=\"fN bM\">" for colours other than the
// default: the shortest markup, since a long listing's page is mostly it.
std::size_t make_span_start(std::uint8_t colours, char* out) {
  // Colours 0x1E give foreground 14 and background 1, so the result is <i class="f14 b1">, 18
  // characters. The quotes are needed only when a second class brings in a blank.
  const unsigned fg = colours & 15u;
  const unsigned bg = colours >> 4;
  std::size_t n = 0;
  const auto put = [&](std::string_view s) {
    std::memcpy(out + n, s.data(), s.size());
    n += s.size();
  };
  put(bg != 0 ? "<i class=\"f" : "<i class=f");
  if (fg >= 10) out[n++] = '1';
  out[n++] = static_cast<char>('0' + fg % 10);
  if (bg != 0) {
    put(" b");
    out[n++] = static_cast<char>('0' + bg);
    out[n++] = '"';
  }
  out[n++] = '>';
  return n;
}

// The longest start tag takes 18 characters, so text has room to spare. span_change copies the
// whole array and counts only size bytes of it.
struct SpanStart {
  char text[24];
  std::uint8_t size;
};
struct SpanStarts {
  SpanStart of[256];
};

const SpanStarts& span_starts() {
  static const SpanStarts table = [] {
    SpanStarts t{};
    // Backgrounds run from 0 to 7, so a colours byte stays below 128 and the later entries stay
    // empty.
    for (int c = 0; c < 128; ++c)
      t.of[c].size =
          static_cast<std::uint8_t>(make_span_start(static_cast<std::uint8_t>(c), t.of[c].text));
    return t;
  }();
  return table;
}

// The markup that ends the span open (open) and starts that of colours,
// into at; the bytes written.
std::size_t span_change(std::uint8_t& open, std::uint8_t colours, char* at) {
  // Neighbouring cells of one colour share a span, so a run of them costs no markup after its
  // first cell.
  if (colours == open) return 0;
  std::size_t n = 0;
  // Default colours mean that no span is open, so there is nothing to close. Spans are not nested:
  // the old one ends before the new one starts.
  if (open != default_colours) {
    std::memcpy(at, "</i>", 4);
    n = 4;
  }
  if (colours != default_colours) {
    const SpanStart& span = span_starts().of[colours];
    // A copy of fixed size avoids a length that varies, but it writes past the tag's end. The next
    // write covers the surplus, and the caller's buffer must have room for all of span.text even
    // where the tag is shorter.
    std::memcpy(at + n, span.text, sizeof span.text);
    n += span.size;
  }
  open = colours;
  return n;
}

}  // namespace

// Builds the table of what each of the 256 bytes becomes. The string that escape returns must fit
// in ShownByte's text; its length is stored, as the text is used by size and not by a closing
// zero.
ShownBytes shown_bytes_with(const char* (*escape)(unsigned char byte)) {
  ShownBytes t{};
  for (int b = 0; b < 256; ++b) {
    ShownByte& s = t.of[b];
    const char* escaped = escape(static_cast<unsigned char>(b));
    if (escaped != nullptr) {
      s.size = static_cast<std::uint8_t>(std::strlen(escaped));
      std::memcpy(s.text, escaped, s.size);
      continue;
    }
    char utf8[4];
    s.size = static_cast<std::uint8_t>(page_character(static_cast<unsigned char>(b), utf8));
    std::memcpy(s.text, utf8, s.size);
  }
  return t;
}

// Writes one character of the page as UTF-8 without HTML escapes and returns its length, 1 to 3
// bytes. No closing zero is added.
std::size_t page_character(unsigned char byte, char (&out)[4]) {
  if (byte == 0x7F) {
    out[0] = '\xE2';  // U+2302
    out[1] = '\x8C';
    out[2] = '\x82';
    return 3;
  }
  if (byte < 0x80) {
    out[0] = shown_byte(static_cast<char>(byte));
    if (byte == 0) out[0] = shown_control_byte;
    return 1;
  }
  const char16_t u = cp437_to_unicode(byte);
  // Two bytes are enough below U+0800: byte 0xE1 is U+00DF, which becomes C3 9F. Above that three
  // are needed: byte 0xDB is U+2588, which becomes E2 96 88.
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

// The results are dropped: the calls only make sure that both static tables are built before a
// page is begun.
AnsiPage::AnsiPage() {
  shown_bytes();
  span_starts();
}

void AnsiPage::put(std::string_view text) { out_->put_bytes(text); }

// Sets the terminal back to its starting state, so one object can write several pages in turn. The
// system name is escaped byte by byte, while shows is written as it stands and so must already be
// valid HTML text.
void AnsiPage::begin(TextWriter& out, std::string_view system_name, std::string_view shows) {
  out_ = &out;
  state_ = State::text;
  foreground_ = 7;
  background_ = 0;
  bright_ = false;
  column_ = 0;
  used_ = 0;
  put(head_start);
  while (!system_name.empty() && (system_name.back() == ' ' || system_name.back() == '\n'))
    system_name.remove_suffix(1);
  const ShownBytes& shown = shown_bytes();
  for (const char c : system_name) {
    const ShownByte& s = shown.of[static_cast<unsigned char>(c)];
    put(std::string_view(s.text, s.size));
  }
  if (!system_name.empty()) put(" - ");
  put(shows);
  put(head_end);
  // This must come after out_ is set, because write passes over its input while no page is open.
  read_blank_row();
}

void AnsiPage::read_blank_row() {
  // The row as it follows another row (or the table rule): the colours
  // one row leaves are the ones the next starts with.
  row_.ready = false;
  const std::string_view blank = ansi_row_version.row_template.substr(
      0, ansi_row_version.row_template.size() - 1);  // without its line end
  const RowColumns& at = ansi_row_version.columns;
  // The first pass starts from the default colours and serves to find those the row leaves behind.
  // The second starts with these, as they are not reset in between, and its cells are the ones
  // kept.
  for (int pass = 0; pass < 2; ++pass) {
    used_ = 0;
    column_ = 0;
    state_ = State::text;
    if (pass == 1) {
      row_.foreground = foreground_;
      row_.background = background_;
      row_.bright = bright_;
    }
    for (std::size_t i = 0; i < blank.size(); ++i) {
      Field* field = i == at.position ? &row_.position
                     : i == at.name   ? &row_.name
                     : i == at.points ? &row_.points
                     : i == at.title  ? &row_.title
                                      : nullptr;
      if (field != nullptr) {
        // The offset in the template and the column on the screen differ, as escape sequences take
        // bytes but no cells. The cell is therefore taken from column_ just before the field's
        // first blank is written; the width is the run of blanks from there.
        field->cell = column_;
        field->width = 0;
        while (i + static_cast<std::size_t>(field->width) < blank.size() &&
               blank[i + static_cast<std::size_t>(field->width)] == ' ')
          ++field->width;
      }
      write(blank.data() + i, 1);
    }
  }
  std::memcpy(row_.cells, cells_, sizeof cells_);
  row_.used = used_;
  // The row can be reused only if it ends in the colours it began with, since then any number of
  // rows can follow one another with the same cells.
  row_.ready = state_ == State::text && foreground_ == row_.foreground &&
               background_ == row_.background && bright_ == row_.bright;
  make_row_html();
  // The page starts as a terminal does.
  used_ = 0;
  column_ = 0;
  foreground_ = 7;
  background_ = 0;
  bright_ = false;
}

// Writes a whole table row without running its template through write. It returns false with
// nothing written when the terminal is not at the start of a line in the row's colours, or when a
// text does not fit its field; it also returns false once the output has failed.
bool AnsiPage::put_row(std::string_view title, std::string_view name, std::string_view points,
                       const PositionDigits& position) {
  const int digits = static_cast<int>(position.count);
  // A position longer than its field pushes the rest of the row to the right: five digits that
  // overflow it give a growth of 2. The check below keeps the widened row within page_columns, so
  // it cannot wrap.
  const int growth = digits > static_cast<int>(position_chars) ? digits - 3 : 0;
  if (out_ == nullptr || !row_.ready || state_ != State::text || used_ != 0 || column_ != 0 ||
      foreground_ != row_.foreground || background_ != row_.background || bright_ != row_.bright ||
      row_.used + growth > page_columns ||
      name.size() > static_cast<std::size_t>(row_.name.width) ||
      points.size() > static_cast<std::size_t>(row_.points.width) ||
      title.size() > static_cast<std::size_t>(row_.title.width))
    return false;
  // The quick way: the row's fixed markup is copied piece by piece with the field texts between.
  // The terminal's members need no change, as the row starts and ends at column 0 in the same
  // colours.
  if (html_.ready) {
    char* at = out_->reserve(line_html_size);
    if (at == nullptr) return !out_->failed();
    const ShownBytes& shown = shown_bytes();
    std::size_t n = html_.end[0];
    std::memcpy(at, html_.text, n);
    for (int k = 0; k < row_fields; ++k) {
      const FieldText field = html_.field[k];
      if (field == FieldText::position) {
        // Digits, and blanks up to the field's width.
        std::memcpy(at + n, position.digits, static_cast<std::size_t>(digits));
        n += static_cast<std::size_t>(digits);
        // In a field of three, position 7 gets two blanks. A position longer than the field gets
        // none, and the markup after it simply lands further on, so growth is not needed here.
        for (int pad = digits; pad < html_.width[k]; ++pad) at[n++] = ' ';
      } else if (field == FieldText::title && html_.title_known &&
                 std::string_view(html_.title, html_.title_size) == title) {
        // The stored markup already includes the blanks that fill the field, so a title equal to
        // the last one needs neither conversion nor padding.
        std::memcpy(at + n, html_.title_html, html_.title_html_size);
        n += html_.title_html_size;
      } else {
        const std::string_view text = field == FieldText::name     ? name
                                      : field == FieldText::points ? points
                                                                   : title;
        const std::size_t start = n;
        for (const char b : text) {
          const ShownByte& s = shown.of[static_cast<unsigned char>(shown_byte(b))];
          std::memcpy(at + n, s.text, sizeof s.text);
          n += s.size;
        }
        for (int pad = static_cast<int>(text.size()); pad < html_.width[k]; ++pad) at[n++] = ' ';
        if (field == FieldText::title) {
          // Fits: the field is at most a line's width (put_row's checks).
          std::memcpy(html_.title, title.data(), title.size());
          html_.title_size = title.size();
          std::memcpy(html_.title_html, at + start, n - start);
          html_.title_html_size = n - start;
          html_.title_known = true;
        }
      }
      // The fixed piece that follows field k lies between end[k] and end[k + 1]; the piece before
      // the first field was copied above.
      std::memcpy(at + n, html_.text + html_.end[k], html_.end[k + 1] - html_.end[k]);
      n += html_.end[k + 1] - html_.end[k];
    }
    at[n++] = '\n';
    out_->commit(n);
    return !out_->failed();
  }
  // The blank row, moved right behind the position's field by its growth.
  const int after = row_.position.cell + static_cast<int>(position_chars);
  std::memcpy(cells_, row_.cells, sizeof(Cell) * static_cast<std::size_t>(after));
  std::memcpy(cells_ + after + growth, row_.cells + after,
              sizeof(Cell) * static_cast<std::size_t>(row_.used - after));
  const std::uint8_t position_colours = row_.cells[row_.position.cell].colours;
  // The digits cover the position's blanks and the gap opened by growth, all in the colours of the
  // field's first cell.
  for (int i = 0; i < digits; ++i)
    cells_[row_.position.cell + i] = {static_cast<std::uint8_t>(position.digits[i]),
                                      position_colours};
  const auto put_text = [&](const Field& field, std::string_view text) {
    // Growth is added for all three texts, so this path relies on name, title and points standing
    // to the right of the position.
    Cell* c = cells_ + field.cell + growth;
    for (const char b : text) {
      c->byte = static_cast<std::uint8_t>(shown_byte(b));
      ++c;
    }
  };
  put_text(row_.name, name);
  put_text(row_.title, title);
  put_text(row_.points, points);
  used_ = row_.used + growth;
  line_end();
  return !out_->failed();
}

// A last line without a line end is still written. With out_ cleared, a second end does nothing
// and write ignores its input until the next begin.
void AnsiPage::end() {
  if (out_ == nullptr) return;
  if (used_ > 0) line_end();
  put(page_end);
  out_ = nullptr;
}

void AnsiPage::line_end() {
  char* at = out_->reserve(line_html_size);
  const int used = used_;
  // The line is over whether or not the page takes it.
  used_ = 0;
  column_ = 0;
  if (at == nullptr) return;
  const ShownBytes& shown = shown_bytes();
  std::size_t n = 0;
  std::uint8_t open = default_colours;
  for (int i = 0; i < used; ++i) {
    const Cell& c = cells_[i];
    n += span_change(open, c.colours, at + n);
    const ShownByte& s = shown.of[c.byte];
    std::memcpy(at + n, s.text, sizeof s.text);
    n += s.size;
  }
  // Each line closes its own span, so the next one can start with no span open.
  n += span_change(open, default_colours, at + n);
  at[n++] = '\n';
  out_->commit(n);
}

void AnsiPage::make_row_html() {
  html_.ready = false;
  html_.title_known = false;
  if (!row_.ready) return;
  struct Placed {
    const Field* field;
    FieldText text;
  } placed[row_fields] = {{&row_.position, FieldText::position},
                          {&row_.name, FieldText::name},
                          {&row_.points, FieldText::points},
                          {&row_.title, FieldText::title}};
  // In the row's order (insertion sort of four).
  for (int i = 1; i < row_fields; ++i)
    for (int j = i; j > 0 && placed[j].field->cell < placed[j - 1].field->cell; --j) {
      const Placed t = placed[j];
      placed[j] = placed[j - 1];
      placed[j - 1] = t;
    }
  // put_row works out the growth from position_chars, so the prepared markup is used only if the
  // template's field has just that width.
  if (row_.position.width != static_cast<int>(position_chars)) return;
  int from = 0;
  for (const Placed& p : placed) {
    const Field& f = *p.field;
    // Fields that overlap, are empty or reach past the row leave html_.ready false, and put_row
    // then builds the row from cells.
    if (f.cell < from || f.width < 1 || f.cell + f.width > row_.used) return;
    // A field must have one colour throughout, because its text goes inside a single span with no
    // markup in the middle.
    for (int c = f.cell; c < f.cell + f.width; ++c)
      if (row_.cells[c].colours != row_.cells[f.cell].colours) return;
    from = f.cell + f.width;
  }
  const ShownBytes& shown = shown_bytes();
  std::size_t n = 0;
  std::uint8_t open = default_colours;
  from = 0;
  // There is one more fixed piece than there are fields: one before each field and one after the
  // last.
  for (int k = 0; k <= row_fields; ++k) {
    const int to = k < row_fields ? placed[k].field->cell : row_.used;
    for (int c = from; c < to; ++c) {
      n += span_change(open, row_.cells[c].colours, html_.text + n);
      const ShownByte& s = shown.of[row_.cells[c].byte];
      std::memcpy(html_.text + n, s.text, sizeof s.text);
      n += s.size;
    }
    if (k == row_fields) {
      n += span_change(open, default_colours, html_.text + n);
    } else {
      // The span of the field's colours is opened at the end of the piece before it, so put_row
      // can add bare text. It is still open after the field, which open records for the next
      // piece.
      n += span_change(open, row_.cells[to].colours, html_.text + n);
      html_.field[k] = placed[k].text;
      html_.width[k] = placed[k].field->width;
      from = to + placed[k].field->width;
    }
    html_.end[k] = n;
  }
  html_.ready = true;
}

void AnsiPage::put_byte(unsigned char c) {
  // The wrap waits for the next byte, so a line that fills the last column and is then followed by
  // a line end does not produce an empty line.
  if (column_ >= page_columns) line_end();  // the terminal wraps
  // Cells passed over by a cursor move are blanks of the default colours.
  for (; used_ < column_; ++used_) cells_[used_] = {' ', default_colours};
  // Bright adds 8 to the foreground only. After ESC[1;33;44m the foreground is 3 + 8 = 11 and the
  // background 4, so the cell's colours are 0x4B.
  const auto fg = static_cast<std::uint8_t>(foreground_ + (bright_ ? 8 : 0));
  cells_[column_] = {c, static_cast<std::uint8_t>(fg | (background_ << 4))};
  ++column_;
  if (used_ < column_) used_ = column_;
}

// Acts on two sequences, the cursor move to the right (C) and the colours (m); any other is
// dropped without a trace on the page.
void AnsiPage::sequence_ends(unsigned char final_byte) {
  if (final_byte == 'C') {
    // A missing or zero count moves by one. The move stops at the last column and does not wrap,
    // even when a full line was waiting to.
    const int n = parameter_count_ == 0 || parameters_[0] == 0 ? 1 : parameters_[0];
    column_ = column_ + n < page_columns ? column_ + n : page_columns - 1;
    return;
  }
  if (final_byte != 'm') return;
  // ESC[m without a parameter means the same as ESC[0m, a reset.
  if (parameter_count_ == 0) parameters_[parameter_count_++] = 0;
  for (int i = 0; i < parameter_count_; ++i) {
    const unsigned p = parameters_[i];
    if (p == 0) {
      foreground_ = 7;
      background_ = 0;
      bright_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 22) {
      bright_ = false;
    } else if (p >= 30 && p <= 37) {
      foreground_ = static_cast<std::uint8_t>(p - 30);
    } else if (p == 39) {
      foreground_ = 7;
    } else if (p >= 40 && p <= 47) {
      background_ = static_cast<std::uint8_t>(p - 40);
    } else if (p == 49) {
      background_ = 0;
    }
  }
}

// The state and the parameters are kept in members, so an escape sequence may be split between two
// calls.
bool AnsiPage::write(const char* buf, std::size_t size) {
  if (out_ == nullptr) return true;
  for (std::size_t i = 0; i < size; ++i) {
    auto c = static_cast<unsigned char>(buf[i]);
    switch (state_) {
      case State::text:
        // Most bytes are a cell each: taken in one run up to the next
        // control byte.
        if (c >= 0x20) {
          // Worked out once for the run, as only a sequence can change the colours and a control
          // byte ends the run.
          const auto colours =
              static_cast<std::uint8_t>((foreground_ + (bright_ ? 8 : 0)) | (background_ << 4));
          for (;;) {
            if (column_ >= page_columns) line_end();
            for (; used_ < column_; ++used_) cells_[used_] = {' ', default_colours};
            cells_[column_++] = {c, colours};
            if (used_ < column_) used_ = column_;
            // Looks ahead without taking the byte, so that the outer loop reads the control byte
            // itself.
            if (i + 1 == size || static_cast<unsigned char>(buf[i + 1]) < 0x20) break;
            c = static_cast<unsigned char>(buf[++i]);
          }
          continue;
        }
        break;
      case State::escape:
        if (c == '[') {
          state_ = State::sequence;
          parameter_count_ = 0;
          in_parameter_ = false;
          continue;
        }
        // An ESC that starts no sequence is shown; the byte after it is
        // read as it stands.
        state_ = State::text;
        put_byte(0x1B);
        break;
      case State::sequence:
        if (c >= '0' && c <= '9') {
          if (!in_parameter_) {
            // Once the list is full, further parameters overwrite the last slot instead of running
            // past the array.
            if (parameter_count_ == max_parameters) parameter_count_ = max_parameters - 1;
            parameters_[parameter_count_++] = 0;
            in_parameter_ = true;
          }
          std::uint16_t& p = parameters_[parameter_count_ - 1];
          // The value stays within 16 bits: 999 can grow to 9999 at most, and a further digit sets
          // 9999. So 12345 is read as 1234 and then 9999, which matches no colour code.
          p = static_cast<std::uint16_t>(p < 1000 ? p * 10 + (c - '0') : 9999);
          continue;
        }
        if (c == ';') {
          // A semicolon with no digits before it stands for a zero, so ESC[;1m resets the colours
          // and then sets bright.
          if (!in_parameter_) {
            if (parameter_count_ == max_parameters) parameter_count_ = max_parameters - 1;
            parameters_[parameter_count_++] = 0;
          }
          in_parameter_ = false;
          continue;
        }
        if (c >= 0x20 && c <= 0x3F) continue;  // other parameter and intermediate bytes
        state_ = State::text;
        if (c >= 0x40 && c <= 0x7E) {
          sequence_ends(c);
          continue;
        }
        break;  // a broken sequence: the byte is read as it stands
    }
    if (c == 0x1B) {
      state_ = State::escape;
    } else if (c == '\r') {
      // Only the column goes back: the cells stay, and later bytes overwrite them one by one.
      column_ = 0;
    } else if (c == '\n') {
      // This also returns to column 0, so a line feed without a carriage return starts the next
      // line at its left edge.
      line_end();
    } else {
      put_byte(c);
    }
  }
  // A page that can no longer be written takes nothing more.
  return !out_->failed();
}

}  // namespace zentu
