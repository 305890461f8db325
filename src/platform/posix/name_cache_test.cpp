// Tests of the name cache's tables, with no host.
#include "platform/posix/name_cache.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zentu {
namespace {

using Type = NameCache::Type;

// The marker keeps two answers apart: an empty vector means the directory is listed but has no
// such name, "<not listed>" that the cache cannot tell.
std::vector<std::string> matches(const NameCache& cache, const char* dir, const char* name) {
  std::vector<std::string> out;
  const bool listed =
      cache.each_match(dir, name, [&out](const char* n, Type) { out.emplace_back(n); });
  if (!listed) out.emplace_back("<not listed>");
  return out;
}

// The full order of calls a listing needs; without the last one the names would stay invisible to
// lookups.
void list(NameCache& cache, const char* dir, std::initializer_list<const char*> names) {
  cache.start_listing(dir);
  for (const char* n : names) cache.add(n, Type::file);
  cache.finish_listing();
}

TEST(NameCache, AListingAnswersForItsDirectoryOnly) {
  // The tables lie inside the object and take over 45 KB, so it is made on the heap.
  auto cache = std::make_unique<NameCache>();
  list(*cache, "/c/KDV", {"kdv", "KDV.EXE", "Kdv", "zentu.cfg"});
  // Both spellings come back in the order they were added, and "KDV.EXE" is no match for its first
  // three letters.
  EXPECT_EQ(matches(*cache, "/c/KDV", "KDV"), (std::vector<std::string>{"kdv", "Kdv"}));
  EXPECT_EQ(matches(*cache, "/c/KDV", "kdv.com"), std::vector<std::string>{});
  EXPECT_EQ(matches(*cache, "/c", "KDV"), std::vector<std::string>{"<not listed>"});
  // One that is not finished answers for nothing.
  cache->start_listing("/c");
  cache->add("KDV", Type::directory);
  EXPECT_FALSE(cache->is_listed("/c"));
  // Drops the finished listing of /c/KDV as well as the one still being built.
  cache->forget();
  EXPECT_FALSE(cache->is_listed("/c/KDV"));
}

// A listing holds listing_entries names and listing_bytes of text: one
// over either is not kept.
TEST(NameCache, AListingThatDoesNotFitIsNotKept) {
  auto cache = std::make_unique<NameCache>();
  for (int extra : {0, 1}) {
    cache->start_listing("/many");
    // N0 to N255 fill the 256 entries exactly; N256 in the second round is one too many. The text
    // of the first 256 is 1170 bytes, so only the entry limit is met here.
    for (int i = 0; i < NameCache::listing_entries + extra; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%d", i);
      cache->add(name, Type::file);
    }
    cache->finish_listing();
    EXPECT_EQ(cache->is_listed("/many"), extra == 0) << extra;
  }
  // 4095 characters and the terminator make 4096 bytes, so two such names fill the 8192 exactly.
  const std::string long_name(NameCache::listing_bytes / 2 - 1, 'x');  // half, terminator included
  for (int extra : {0, 1}) {
    cache->start_listing("/long");
    cache->add(long_name.c_str(), Type::file);
    // The last 'x' gives way to "y" for the same length, or to "yy" for one byte more, 8193 in
    // all.
    cache->add((long_name.substr(0, long_name.size() - 1) + (extra ? "yy" : "y")).c_str(),
               Type::file);
    cache->finish_listing();
    EXPECT_EQ(cache->is_listed("/long"), extra == 0) << extra;
  }
}

TEST(NameCache, TheOldestListingMakesRoom) {
  auto cache = std::make_unique<NameCache>();
  // Five listings for four slots: /d0 to /d3 get ages 1 to 4, and /d4 takes the slot with age 1.
  for (int i = 0; i <= NameCache::listing_count; ++i) {
    const std::string dir = "/d" + std::to_string(i);
    list(*cache, dir.c_str(), {"A"});
  }
  EXPECT_FALSE(cache->is_listed("/d0"));
  for (int i = 1; i <= NameCache::listing_count; ++i)
    EXPECT_TRUE(cache->is_listed(("/d" + std::to_string(i)).c_str())) << i;
}

TEST(NameCache, ACreatedNameJoinsTheListingOnce) {
  auto cache = std::make_unique<NameCache>();
  list(*cache, "/c/BULL", {"INFO.TXT"});
  cache->created("/c/BULL", "Ranks.Txt");
  // Neither a repeated name nor one already listed is added again; the single matches below would
  // show a double.
  cache->created("/c/BULL", "Ranks.Txt");
  cache->created("/c/BULL", "INFO.TXT");
  // A name made in an unlisted directory starts no listing, as that would hold one name and deny
  // the others.
  cache->created("/c/OTHER", "X");
  EXPECT_EQ(matches(*cache, "/c/BULL", "RANKS.TXT"), std::vector<std::string>{"Ranks.Txt"});
  EXPECT_EQ(matches(*cache, "/c/BULL", "info.txt"), std::vector<std::string>{"INFO.TXT"});
  EXPECT_FALSE(cache->is_listed("/c/OTHER"));
}

TEST(NameCache, FoundNamesAreKeptByKind) {
  auto cache = std::make_unique<NameCache>();
  cache->remember_found("/c/BULL", EntryKind::directory);
  EXPECT_TRUE(cache->found_before("/c/BULL", EntryKind::directory));
  EXPECT_FALSE(cache->found_before("/c/BULL", EntryKind::file));
  // Found paths are compared with their case, unlike names in a listing.
  EXPECT_FALSE(cache->found_before("/c/bull", EntryKind::directory));
  // Paths longer than an entry holds are not kept.
  const std::string fits = "/" + std::string(NameCache::found_path_size - 2, 'p');
  // The path that fits has 255 characters, 256 bytes with its terminator; this one needs 257.
  const std::string over = fits + "p";
  cache->remember_found(fits.c_str(), EntryKind::any);
  cache->remember_found(over.c_str(), EntryKind::any);
  EXPECT_TRUE(cache->found_before(fits.c_str(), EntryKind::any));
  EXPECT_FALSE(cache->found_before(over.c_str(), EntryKind::any));
  cache->forget();
  EXPECT_FALSE(cache->found_before("/c/BULL", EntryKind::directory));
}

}  // namespace
}  // namespace zentu
