// Listings and found names, kept in fixed tables.
#include "platform/posix/name_cache.hpp"

#include <cstring>

#include "text/ascii_case.hpp"

namespace zentu {

bool same_name_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  // The loop stops where either string ends, so this is true only when both end together: "KDV"
  // against "KDV.EXE" compares '\0' with '.' and fails.
  return *a == *b;
}

// Passes over a listing still being built, so a half-read directory never answers that a name is
// absent.
const NameCache::Listing* NameCache::listing_of(const char* dir) const {
  for (const Listing& l : listings_)
    if (l.used && l.complete && std::strcmp(l.dir, dir) == 0) return &l;
  return nullptr;
}

NameCache::Listing* NameCache::listing_of(const char* dir) {
  return const_cast<Listing*>(static_cast<const NameCache*>(this)->listing_of(dir));
}

bool NameCache::is_listed(const char* dir) const { return listing_of(dir) != nullptr; }

void NameCache::start_listing(const char* dir) {
  building_ = nullptr;
  if (std::strlen(dir) + 1 > directory_size) return;
  // The old listing goes before the new one is read, so a directory has at most one complete
  // listing; if the new one does not fit, the directory is simply not listed.
  if (Listing* old = listing_of(dir)) old->used = false;
  Listing* slot = &listings_[0];
  for (Listing& l : listings_) {
    // A free or abandoned slot is taken at once; otherwise the smallest age loses. Age is set when
    // a listing starts and lookups do not renew it.
    if (!l.used || !l.complete) {
      slot = &l;
      break;
    }
    if (l.age < slot->age) slot = &l;
  }
  slot->used = true;
  slot->complete = false;
  slot->age = ++clock_;
  slot->count = 0;
  slot->bytes = 0;
  std::memcpy(slot->dir, dir, std::strlen(dir) + 1);
  building_ = slot;
}

bool NameCache::append(Listing& l, const char* name, Type type) {
  const std::size_t n = std::strlen(name) + 1;
  if (l.count == listing_entries || l.bytes + n > listing_bytes) return false;
  l.at[l.count] = static_cast<std::uint16_t>(l.bytes);
  l.type[l.count] = type;
  std::memcpy(l.text + l.bytes, name, n);
  l.bytes += n;
  ++l.count;
  return true;
}

void NameCache::add(const char* name, Type type) {
  // One name too many drops the whole listing, since a partial one would deny names that exist.
  // Later adds then do nothing.
  if (building_ != nullptr && !append(*building_, name, type)) {
    building_->used = false;
    building_ = nullptr;
  }
}

void NameCache::finish_listing() {
  if (building_ != nullptr) building_->complete = true;
  building_ = nullptr;
}

void NameCache::remember_found(const char* path, EntryKind kind) {
  const std::size_t n = std::strlen(path) + 1;
  // A full table takes no more paths until forget() empties it; nothing is evicted.
  if (n > found_path_size || found_used_ == found_count || found_before(path, kind)) return;
  found_[found_used_].kind = kind;
  std::memcpy(found_[found_used_].path, path, n);
  ++found_used_;
}

bool NameCache::found_before(const char* path, EntryKind kind) const {
  for (int i = 0; i < found_used_; ++i)
    if (found_[i].kind == kind && std::strcmp(found_[i].path, path) == 0) return true;
  return false;
}

void NameCache::created(const char* dir, const char* name) {
  Listing* l = listing_of(dir);
  if (l == nullptr) return;
  // Compared exactly, because names differing only in case are separate entries.
  for (int i = 0; i < l->count; ++i)
    if (std::strcmp(l->text + l->at[i], name) == 0) return;
  // If the new name does not fit, the listing is dropped rather than left without it.
  if (!append(*l, name, Type::file)) l->used = false;
}

void NameCache::forget() {
  for (Listing& l : listings_) l.used = false;
  building_ = nullptr;
  found_used_ = 0;
}

}  // namespace zentu
