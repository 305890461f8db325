// Walking host paths safely: symbolic links followed only as far as they
// are trusted.
//
// A path is walked one component at a time from the host's root with
// openat, never through a name that could change under the walk: every
// directory is held open while the next component is looked at, and a final
// file is opened with O_NOFOLLOW in the directory held.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/posix/access_acl.hpp"
#include "platform/posix/file_trust.hpp"

namespace zentu {

// Where symbolic links may lead. A link is followed only when it is owned by
// the running user or by root; with drive roots given, only when its target
// also lies inside one of them.
struct LinkRule {
  uid_t user = 0;
  // Absolute real paths without a final '/' ("" is the host's root).
  const char* const* roots = nullptr;
  // 0: the ownership rule alone (host paths from an option or a variable).
  std::size_t root_count = 0;
};

// More links than this in one path make it one that cannot be opened.
inline constexpr int max_links_followed = 40;
// Longest file name in a directory, terminator included.
inline constexpr std::size_t place_name_size = 256;

// The owner of a link is trusted: the running user, or root.
bool link_owner_trusted(uid_t owner, uid_t user);
// path (absolute, without "." or ".." components) is root or lies below it.
bool path_inside(const char* path, const char* root);
// A link target that the rule allows; with no roots, every target.
bool target_allowed(const char* normalised_target, const LinkRule& rule);
// out := base joined with rel ('/'-separated; rel absolute replaces base),
// with "." and ".." worked out textually; false when it does not fit.
bool join_normalised(const char* base, const char* rel, char* out, std::size_t size);

// The directory that holds a path's final name, held open, and that name.
// No component on the way is a link the rule refuses; the final name itself
// is never a link (a trusted one has been followed to its target).
struct HeldPlace {
  int directory = -1;
  // The directory is a WalkCache's: released without being closed, and
  // valid only until that cache is forgotten.
  bool borrowed = false;
  // The directory's identity, when the walk saw it (it did for every
  // directory but the host's root and one reached by "..").
  bool identity_known = false;
  dev_t directory_dev = 0;
  ino_t directory_ino = 0;
  char name[place_name_size] = {};
  // What the walk found at the name when it looked (lstat), so that the
  // open that follows need not look again: known, and whether it was there.
  bool looked = false;
  bool found = false;
  struct stat seen = {};
};
// Directories held by earlier walks, each under the text of the path that
// led to it as it was given (up to and including a '/') and the rule it was
// walked under: a later path that starts with that text starts its walk
// there instead of at the host's root. Every directory a walk reaches along
// the path's own text is kept (the root, each directory on the way, the
// final one), and the directory of a path's final name also when links led
// there. What is held stays valid only while nothing but the run itself
// changes the tree, so its holder forgets it (forget_walks) before anything
// else may run, such as a started program. A full cache keeps nothing more.
struct WalkCache {
  static constexpr int entries = 16;
  // Longer directory paths are walked every time.
  static constexpr std::size_t path_size = 512;
  struct Entry {
    const LinkRule* rule = nullptr;
    int directory = -1;
    int links = 0;  // followed on the way
    bool identity_known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // Written when the entry is taken (the large buffers are not cleared).
    char path[path_size];
    char real[path_size];
  };
  Entry entry[entries];
};
void forget_walks(WalkCache* cache);

// path is an absolute host path ending in a file name. False (and nothing
// held) when a component is missing or not a directory, a link is refused,
// the final name is a link to nothing, or there are too many links (errno
// ELOOP for a refused link or too many). With a cache, the walk starts at a
// directory held there for the path's directory, and one walked whole is
// kept there.
// A place taken from a cache borrows the cache's directory.
bool resolve_place(const char* path, const LinkRule& rule, HeldPlace* out,
                   WalkCache* cache = nullptr);
void release_place(HeldPlace* place);

// The component that made a program untrusted: its real path, why, its
// owner and group, and the ACL entry when its access ACL was why.
struct TrustFailure {
  Distrust why = Distrust::none;
  uid_t owner = 0;
  gid_t group = 0;
  AclFinding acl;
  char component[place_name_size * 2] = {};
};
// resolve_place for a program to start (no cache): besides the link rule,
// every directory the walk holds, from the host's root down, and the file
// itself when it is there, must be trusted (component_distrust, with each
// one's access ACL; the final directory and the file as the program's own). False with errno EACCES and
// failure->why set when one is not; false with failure->why none for the
// reasons resolve_place gives.
bool resolve_program(const char* path, const LinkRule& rule, const RunningAccount& account,
                     HeldPlace* out, TrustFailure* failure);
// The place holds a directory of its own, valid after its cache is
// forgotten; false (the place released) when none can be had.
bool own_place(HeldPlace* place);

// Whether the absolute path names a directory reached only through links
// the rule allows ("." and ".." and final separators name no link of their
// own).
bool trusted_directory(const char* path, const LinkRule& rule);

// lstat of the place's name, or what its walk saw there just before: true
// when there is an entry (st filled), false with errno set when there is
// none or it cannot be looked at.
bool looked_at(const HeldPlace& place, struct stat* st);

}  // namespace zentu
