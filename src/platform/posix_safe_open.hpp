// Opening host files safely: symbolic links followed only as far as they are
// trusted, only regular files read or appended to, no open that can block,
// and a replaced file that keeps only what it may keep of the one it
// replaces.
//
// A path is walked one component at a time from the host's root with
// openat, never through a name that could change under the walk: every
// directory is held open while the next component is looked at, and a final
// file is opened with O_NOFOLLOW in the directory held.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/posix_file_trust.hpp"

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

// The component that made a program untrusted: its real path, why, and its
// owner and group.
struct TrustFailure {
  Distrust why = Distrust::none;
  uid_t owner = 0;
  gid_t group = 0;
  char component[place_name_size * 2] = {};
};
// resolve_place for a program to start (no cache): besides the link rule,
// every directory the walk holds, from the host's root down, and the file
// itself when it is there, must be trusted (component_distrust; the final
// directory and the file as the program's own). False with errno EACCES and
// failure->why set when one is not; false with failure->why none for the
// reasons resolve_place gives.
bool resolve_program(const char* path, const LinkRule& rule, const RunningAccount& account,
                     HeldPlace* out, TrustFailure* failure);
// The place holds a directory of its own, valid after its cache is
// forgotten; false (the place released) when none can be had.
bool own_place(HeldPlace* place);

enum class OpenFor { reading, appending, logging };
// A regular file opened for reading, or for appending (a missing one is
// created with mode 0666 less the umask). A FIFO, device, socket or
// directory in its place, or a link the rule refuses, is a file that cannot
// be opened (-1; errno ELOOP for a refused link, EISDIR or ENXIO for another
// kind of file). So is a file of a pseudo file system (proc, sysfs and their
// kin: ENXIO), and a file with more than one hard link that another account
// could have made (hard_links_trusted: EMLINK). The open never blocks; the
// descriptor returned blocks.
// create_mode is the mode a file created for appending asks for.
int open_regular(const char* path, OpenFor purpose, const LinkRule& rule, mode_t create_mode = 0666,
                 WalkCache* cache = nullptr);
int open_regular_at(const HeldPlace& place, OpenFor purpose, mode_t create_mode = 0666);

// Whether the absolute path names a directory reached only through links
// the rule allows ("." and ".." and final separators name no link of their
// own).
bool trusted_directory(const char* path, const LinkRule& rule);

// Replacing a file. The running user may replace a target it may write; for
// root, a target with a write bit for anyone (a file that no one may write
// is read-only, as for DOS).
bool root_may_replace(mode_t mode);
// The new file's mode: the old file's permission bits, never setuid, setgid
// or sticky.
mode_t replacement_mode(mode_t old_mode);

struct ReplacementFile {
  int file = -1;
  // The temporary file's name in the place's directory: ".zentu-XXXXXX".
  char temp_name[place_name_size] = {};
};
// Creates the temporary file beside the place's name (".zentu-" and six
// random letters or digits), flock'd while it is written, with the mode and
// (as root) the owner and group that the old file gives it; new_file_mode
// for a name not yet taken.
// False when the target may not be replaced or is not a regular file, or on
// any error (nothing is left behind).
bool create_replacement(const HeldPlace& place, uid_t user, mode_t new_file_mode,
                        ReplacementFile* out);
// The temporary file takes the place's name in one step.
bool commit_replacement_at(const HeldPlace& place, const ReplacementFile& file);
// Removes the temporary file.
void discard_replacement_at(const HeldPlace& place, const ReplacementFile& file);

}  // namespace zentu
