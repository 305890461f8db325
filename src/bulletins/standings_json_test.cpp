/*
 * Checks the JSON documents byte for byte as they leave the writer. Each test writes a document
 * through a TextWriter into a string in memory and reads it back after a flush. The listing is
 * compared whole, so commas, line ends and escapes all count; the information document is searched
 * for its first and last setting and its keys are counted.
 */
#include "bulletins/standings_json.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// sink stands before out, so out, which is attached to it, is destroyed first. text() flushes
// because the bytes may still wait in the writer's buffer.
struct Written {
  StringSink sink;
  std::unique_ptr<TextWriter> out = std::make_unique<TextWriter>();
  Written() { out->attach(sink); }
  const std::string& text() {
    out->flush();
    return sink.bytes;
  }
};

TEST(StandingsJson, ListingRowsEscapeEveryTextAndCarryTheValue) {
  Written w;
  write_listing_head(*w.out, {"ranks", "Board \"<1>\"  ", "2027-01-02T17:00:00+01:00"});
  // Bytes 0x81 and 0x7f are expected as the code page 437 characters U+00FC and U+2302, the
  // control byte 0x01 as a question mark.
  write_listing_row(*w.out, true, 1, "a\"b\\c<&>\x81\x7f\x01", " 12x", 12,
                    "Private" + std::string(17, ' '));
  write_listing_row(*w.out, false, 1000, "", "-40000", -32768, "Civilian");
  write_listing_end(*w.out);
  EXPECT_EQ(w.text(),
            "{\"schema_version\":1,\"kind\":\"ranks\",\"bbs\":\"Board \\\"\\u003c1\\u003e\\\"\","
            "\"updated\":\"2027-01-02T17:00:00+01:00\",\n\"rows\":["
            "\n{\"position\":1,\"name\":\"a\\\"b\\\\c\\u003c\\u0026\\u003e\u00fc\u2302?\","
            "\"points_text\":\" 12x\",\"points_value\":12,\"rank\":\"Private\"},"
            "\n{\"position\":1000,\"name\":\"\",\"points_text\":\"-40000\","
            "\"points_value\":-32768,\"rank\":\"Civilian\"}"
            "\n]}\n");
}

TEST(StandingsJson, InformationNamesEverySettingOnce) {
  GameSettings s;
  // The count of 4 takes in the NUL that ends "120".
  std::memcpy(s.max_games, "120", 4);
  std::memcpy(s.points_surrendering, "5 ", 3);
  Written w;
  write_information_document(*w.out, {"information", "B", "2027-01-02T17:00:00+00:00"}, s);
  const std::string& t = w.text();
  EXPECT_NE(t.find("{\"key\":\"max_games\",\"label\":\"Max number of games\",\"value\":\"120\"}"),
            std::string::npos);
  EXPECT_NE(t.find("{\"key\":\"points_surrendering\",\"label\":\"Surrendering\",\"value\":\"5\"}"),
            std::string::npos);
  std::size_t keys = 0;
  for (std::size_t at = t.find("\"key\""); at != std::string::npos; at = t.find("\"key\"", at + 1))
    ++keys;
  EXPECT_EQ(keys, 23u);
  EXPECT_EQ(t.substr(t.size() - 4), "\n]}\n");
}

}  // namespace
}  // namespace zentu
