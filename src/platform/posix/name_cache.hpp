// What a run has learnt of the names in host directories, reused while
// nothing but the run itself can have changed them: the whole listing of a
// directory, read once for its case-blind lookups instead of once per name,
// and names found as they were given. Its holder forgets everything before
// anything else may run (a started program) and tells it of every name the
// run creates; the run removes no names but its own temporary files', which
// the cache never answers for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.hpp"

namespace zentu {

class NameCache {
 public:
  // What an entry is, as far as its listing told: unknown (a link, or a
  // file system that does not say) needs a look of its own.
  enum class Type : std::uint8_t { directory, file, other, unknown };
  static constexpr int listing_count = 4;
  static constexpr int listing_entries = 256;          // names in one listing
  static constexpr std::size_t listing_bytes = 8192;   // their text, terminators included
  static constexpr std::size_t directory_size = 512;   // a listed directory's path
  static constexpr int found_count = 32;               // names found as given
  static constexpr std::size_t found_path_size = 256;  // each one's path

  // A listing of dir, filled by add and kept by finish; one that does not
  // fit is dropped. Starting one drops the oldest listing when all are in use.
  void start_listing(const char* dir);
  void add(const char* name, Type type);
  void finish_listing();
  bool is_listed(const char* dir) const;
  // The names of dir's listing equal to name ignoring ASCII case, in the
  // order listed: calls visit(name, type) for each; false when dir is not
  // listed.
  template <typename Visit>
  bool each_match(const char* dir, const char* name, Visit visit) const;

  // path (a directory, '/' and a name) was found as given, of kind.
  void remember_found(const char* path, EntryKind kind);
  bool found_before(const char* path, EntryKind kind) const;

  // The run made the name in dir.
  void created(const char* dir, const char* name);
  void forget();

 private:
  struct Listing {
    bool used = false;
    bool complete = false;
    std::uint32_t age = 0;
    int count = 0;
    std::size_t bytes = 0;
    std::uint16_t at[listing_entries];
    Type type[listing_entries];
    char text[listing_bytes];
    char dir[directory_size];
  };
  struct Found {
    EntryKind kind;
    char path[found_path_size];
  };
  const Listing* listing_of(const char* dir) const;
  Listing* listing_of(const char* dir);
  static bool append(Listing& l, const char* name, Type type);

  Listing listings_[listing_count];
  Listing* building_ = nullptr;
  std::uint32_t clock_ = 0;
  Found found_[found_count];
  int found_used_ = 0;
};

bool same_name_ignoring_case(const char* a, const char* b);

template <typename Visit>
bool NameCache::each_match(const char* dir, const char* name, Visit visit) const {
  const Listing* l = listing_of(dir);
  if (l == nullptr) return false;
  for (int i = 0; i < l->count; ++i)
    if (same_name_ignoring_case(l->text + l->at[i], name)) visit(l->text + l->at[i], l->type[i]);
  return true;
}

}  // namespace zentu
