// Walking host paths with openat under the link rule, from the host's root
// or from a directory a walk kept.
#include "platform/posix/walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.hpp"
#include "platform/posix/safe_open.hpp"

namespace zentu {
namespace {

#ifdef O_PATH
constexpr int directory_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

int open_host_root() { return ::open("/", directory_flags); }

void close_quietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Drops the last component of an absolute path held without a final '/'
// ("" is the root).
void drop_last(char* path) {
  char* slash = std::strrchr(path, '/');
  if (slash != nullptr) *slash = '\0';
}

bool append_component(char* path, std::size_t size, const char* name, std::size_t length) {
  std::size_t n = std::strlen(path);
  if (n + 1 + length + 1 > size) return false;
  path[n] = '/';
  std::memcpy(path + n + 1, name, length);
  path[n + 1 + length] = '\0';
  return true;
}

// The next component of *rest (separators skipped); false at the end.
bool next_component(const char** rest, const char** begin, std::size_t* length) {
  const char* p = *rest;
  while (*p == '/') ++p;
  if (*p == '\0') return false;
  const char* q = p;
  while (*q != '\0' && *q != '/') ++q;
  *begin = p;
  *length = static_cast<std::size_t>(q - p);
  *rest = q;
  return true;
}

bool only_separators(const char* text) {
  while (*text == '/') ++text;
  return *text == '\0';
}

// The length of path's text before its final name when the final name is
// an ordinary one (not "", "." or ".."), its final '/' included: the key of
// its directory in a WalkCache. 0 when there is none to use.
std::size_t directory_key_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return 0;
  const char* name = slash + 1;
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
  const std::size_t n = static_cast<std::size_t>(slash - path);
  return n < WalkCache::path_size ? n + 1 : 0;
}

// A directory held by a walk: its own, or one a cache lends it.
struct WalkDirectory {
  int fd = -1;
  bool borrowed = false;
  bool identity_known = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

void let_go(WalkDirectory* dir) {
  if (!dir->borrowed) close_quietly(dir->fd);
  *dir = WalkDirectory{};
}

// The entry kept under the longest text that starts path, under rule, with
// a component of path still to walk after it.
const WalkCache::Entry* longest_held(const WalkCache* cache, const LinkRule& rule,
                                     const char* path) {
  if (cache == nullptr) return nullptr;
  const WalkCache::Entry* best = nullptr;
  std::size_t best_length = 0;
  for (const WalkCache::Entry& e : cache->entry) {
    if (e.directory < 0 || e.rule != &rule) continue;
    const std::size_t n = std::strlen(e.path);
    if (n > best_length && std::strncmp(e.path, path, n) == 0 && !only_separators(path + n)) {
      best = &e;
      best_length = n;
    }
  }
  return best;
}

bool is_kept(const WalkCache* cache, const LinkRule& rule, const char* path,
             std::size_t key_length) {
  for (const WalkCache::Entry& e : cache->entry)
    if (e.directory >= 0 && e.rule == &rule && std::strncmp(e.path, path, key_length) == 0 &&
        e.path[key_length] == '\0')
      return true;
  return false;
}

// Hands a directory the walk holds of its own to the cache under the first
// key_length bytes of path and a final '/', and borrows it back; nothing
// changes when there is no room or the key is kept already.
void keep_walk(WalkCache* cache, const LinkRule& rule, const char* path, std::size_t key_length,
               WalkDirectory* dir, const char* real, int links) {
  if (cache == nullptr || dir->borrowed || key_length == 0 ||
      key_length + 2 > WalkCache::path_size || std::strlen(real) + 1 > WalkCache::path_size)
    return;
  const bool slash = path[key_length - 1] == '/';
  const std::size_t n = slash ? key_length : key_length + 1;
  char key[WalkCache::path_size];
  std::memcpy(key, path, key_length);
  key[n - 1] = '/';
  key[n] = '\0';
  if (is_kept(cache, rule, key, n)) return;
  for (WalkCache::Entry& e : cache->entry) {
    if (e.directory >= 0) continue;
    e.rule = &rule;
    e.directory = dir->fd;
    e.links = links;
    e.identity_known = dir->identity_known;
    e.dev = dir->dev;
    e.ino = dir->ino;
    std::memcpy(e.path, key, n + 1);
    std::memcpy(e.real, real, std::strlen(real) + 1);
    dir->borrowed = true;
    return;
  }
}

}  // namespace

// lstat of the place's name, or what its walk saw there just before: true
// when there is an entry (st filled), false with errno set when there is
// none or it cannot be looked at.
bool looked_at(const HeldPlace& place, struct stat* st) {
  if (!place.looked) return ::fstatat(place.directory, place.name, st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!place.found) {
    errno = ENOENT;
    return false;
  }
  *st = place.seen;
  return true;
}

void forget_walks(WalkCache* cache) {
  for (WalkCache::Entry& e : cache->entry) {
    close_quietly(e.directory);
    e.directory = -1;
  }
}

bool link_owner_trusted(uid_t owner, uid_t user) { return owner == user || owner == 0; }

bool path_inside(const char* path, const char* root) {
  std::size_t n = std::strlen(root);
  if (n > 0 && root[n - 1] == '/') --n;
  if (std::strncmp(path, root, n) != 0) return false;
  return path[n] == '\0' || path[n] == '/';
}

bool target_allowed(const char* normalised_target, const LinkRule& rule) {
  if (rule.root_count == 0) return true;
  for (std::size_t i = 0; i < rule.root_count; ++i)
    if (path_inside(normalised_target, rule.roots[i])) return true;
  return false;
}

bool join_normalised(const char* base, const char* rel, char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  const char* sources[2] = {rel[0] == '/' ? "" : base, rel};
  for (const char* source : sources) {
    const char* rest = source;
    const char* begin;
    std::size_t length;
    while (next_component(&rest, &begin, &length)) {
      if (length == 1 && begin[0] == '.') continue;
      if (length == 2 && begin[0] == '.' && begin[1] == '.') {
        drop_last(out);
        continue;
      }
      if (!append_component(out, size, begin, length)) return false;
    }
  }
  return true;
}

namespace {

// The access ACL of the directory held at fd (name nullptr) or of the
// entry name in it, which st describes, into buf: its size, 0 when it has
// none, -1 when it cannot be read (or holds more than size bytes). Read
// through /proc/self/fd, which needs no permission on the file; without
// /proc a regular file or directory is opened for reading instead.
long read_access_acl(int fd, const char* name, const struct stat& st, unsigned char* buf,
                     std::size_t size) {
#ifdef __linux__
  char path[64 + place_name_size];
  const int n = name == nullptr ? std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd)
                                : std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", fd, name);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return -1;
  ssize_t got = name == nullptr ? ::getxattr(path, access_acl_attribute, buf, size)
                                : ::lgetxattr(path, access_acl_attribute, buf, size);
  if (got < 0 && errno == ENOENT && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const int opened =
        name == nullptr
            ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : ::openat(fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return -1;
    got = ::fgetxattr(opened, access_acl_attribute, buf, size);
    const int error = errno;
    ::close(opened);
    errno = error;
  }
  if (got >= 0) return static_cast<long>(got);
  return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : -1;
#else
  (void)fd;
  (void)name;
  (void)st;
  (void)buf;
  (void)size;
  return 0;
#endif
}

// The failure's component: real, "/" for the root, cut to fit.
void copy_component(const char* real, TrustFailure* failure) {
  const char* shown = real[0] == '\0' ? "/" : real;
  const std::size_t n = std::strlen(shown);
  const std::size_t kept = n < sizeof failure->component ? n : sizeof failure->component - 1;
  std::memcpy(failure->component, shown, kept);
  failure->component[kept] = '\0';
}

// The component at real ("" the root), the directory held at fd (name
// nullptr) or the entry name in it, as st describes it, is trusted at
// position, its access ACL counted; false with errno EACCES and the
// failure filled when it is not.
bool trusted_component(int fd, const char* name, const struct stat& st, const char* real,
                       const RunningAccount& account, TrustPosition position,
                       TrustFailure* failure) {
  unsigned char acl[acl_buffer_size];
  const long acl_size = read_access_acl(fd, name, st, acl, sizeof acl);
  AclFinding finding;
  if (acl_size < 0)
    finding.verdict = AclFinding::not_judged;
  else if (acl_size > 0)
    finding = judge_access_acl(acl, static_cast<std::size_t>(acl_size), st.st_gid, account);
  const Distrust why = component_distrust(st.st_uid, st.st_gid, st.st_mode, account, position,
                                          acl_size != 0 ? &finding : nullptr);
  if (why == Distrust::none) return true;
  failure->why = why;
  failure->owner = st.st_uid;
  failure->group = st.st_gid;
  failure->acl = finding;
  copy_component(real, failure);
  errno = EACCES;
  return false;
}

// A walk that also checks that no account but root and the running user can
// change any directory it holds (position: above the program's directory;
// the final one is checked again as the program's own).
struct TrustWalk {
  const RunningAccount* account;
  TrustFailure* failure;
  bool check(int fd, const char* real, TrustPosition position) const {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (on_pseudo_file_system(fd, st)) {
      TrustFailure f;
      f.why = Distrust::pseudo_file_system;
      f.owner = st.st_uid;
      f.group = st.st_gid;
      copy_component(real, &f);
      *failure = f;
      errno = EACCES;
      return false;
    }
    return trusted_component(fd, nullptr, st, real, *account, position, failure);
  }
  // A directory of /proc (or of its kin) on the way: /proc/self/cwd leads
  // to the current directory, whatever the path's text says. Each of them
  // is mounted without a block device.
  static bool on_pseudo_file_system(int fd, const struct stat& st) {
#ifdef __linux__
    struct statfs fs;
    return major(st.st_dev) == 0 && ::fstatfs(fd, &fs) == 0 &&
           pseudo_file_system_type(static_cast<unsigned long>(fs.f_type) & 0xffffffffUL);
#else
    (void)fd;
    (void)st;
    return false;
#endif
  }
};

bool walk(const char* path, const LinkRule& rule, HeldPlace* out, WalkCache* cache,
          const TrustWalk* trust) {
  *out = HeldPlace{};
  if (path[0] != '/') return false;
  // The rest of the walk, rebuilt whenever a link's target takes the place
  // of a component, and the real path of the directory held.
  char work[host_path_size];
  char spare[host_path_size];
  char real[host_path_size];
  real[0] = '\0';
  if (std::strlen(path) + 1 > sizeof work) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(work, path, std::strlen(path) + 1);
  const char* rest = work;
  int links = 0;
  WalkDirectory dir;
  if (const WalkCache::Entry* e = longest_held(cache, rule, path)) {
    // The walk to that directory was made before: it goes on from there.
    dir = {e->directory, true, e->identity_known, e->dev, e->ino};
    std::memcpy(real, e->real, std::strlen(e->real) + 1);
    links = e->links;
    rest = work + std::strlen(e->path) - 1;  // at the key's final '/'
  } else {
    dir.fd = open_host_root();
    if (dir.fd < 0) return false;
    if (trust != nullptr && !trust->check(dir.fd, real, TrustPosition::above_program_directory)) {
      let_go(&dir);
      return false;
    }
    keep_walk(cache, rule, path, 1, &dir, real, links);
  }
  // Whether the directory held is the one that walking path's own text up
  // to rest leads to, so that it can be kept under that text: true until a
  // link's target takes the place of the text.
  bool along_text = true;
  // The final name comes from a link's target: a dangling link is never
  // made into a file.
  bool final_from_link = false;
  const char* begin;
  std::size_t length;
  while (next_component(&rest, &begin, &length)) {
    if (length + 1 > place_name_size) {
      errno = ENAMETOOLONG;  // no entry of this system has such a name
      break;
    }
    char name[place_name_size];
    std::memcpy(name, begin, length);
    name[length] = '\0';
    const bool last = only_separators(rest);
    if (std::strcmp(name, ".") == 0) {
      if (last) break;
      continue;
    }
    if (std::strcmp(name, "..") == 0) {
      if (last) break;
      const int up = ::openat(dir.fd, "..", directory_flags);
      if (up < 0) break;
      let_go(&dir);
      dir.fd = up;
      drop_last(real);
      if (trust != nullptr && !trust->check(dir.fd, real, TrustPosition::above_program_directory))
        break;
      if (along_text)
        keep_walk(cache, rule, path, static_cast<std::size_t>(rest - work), &dir, real, links);
      continue;
    }
    struct stat st;
    if (::fstatat(dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last && !final_from_link) {
        if (!along_text)
          keep_walk(cache, rule, path, directory_key_length(path), &dir, real, links);
        out->looked = true;
        out->found = false;
        std::memcpy(out->name, name, length + 1);
        break;
      }
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > max_links_followed || !link_owner_trusted(st.st_uid, rule.user)) {
        errno = ELOOP;
        break;
      }
      char target[host_path_size];
      ssize_t n = ::readlinkat(dir.fd, name, target, sizeof target - 1);
      if (n <= 0) break;
      target[n] = '\0';
      char where[host_path_size];
      if (!join_normalised(real, target, where, sizeof where) || !target_allowed(where, rule)) {
        errno = ELOOP;
        break;
      }
      if (last) final_from_link = true;
      along_text = false;
      // The walk goes on with the target, then the rest of the path.
      std::size_t lt = static_cast<std::size_t>(n);
      std::size_t lr = std::strlen(rest);
      if (lt + lr + 1 > sizeof spare) break;
      std::memcpy(spare, target, lt);
      std::memcpy(spare + lt, rest, lr + 1);
      std::memcpy(work, spare, lt + lr + 1);
      rest = work;
      if (target[0] == '/') {
        const int top = open_host_root();
        if (top < 0) break;
        let_go(&dir);
        dir.fd = top;
        real[0] = '\0';
        if (trust != nullptr && !trust->check(dir.fd, real, TrustPosition::above_program_directory))
          break;
      }
      continue;
    }
    if (last) {
      if (!along_text && !final_from_link)
        keep_walk(cache, rule, path, directory_key_length(path), &dir, real, links);
      out->looked = true;
      out->found = true;
      out->seen = st;
      std::memcpy(out->name, name, length + 1);
      break;
    }
    const int sub = ::openat(dir.fd, name, directory_flags);
    if (sub < 0) break;
    let_go(&dir);
    dir = {sub, false, true, st.st_dev, st.st_ino};
    if (!append_component(real, sizeof real, name, length)) break;
    if (trust != nullptr && !trust->check(dir.fd, real, TrustPosition::above_program_directory))
      break;
    if (along_text)
      keep_walk(cache, rule, path, static_cast<std::size_t>(rest - work), &dir, real, links);
  }
  if (out->looked && trust != nullptr) {
    // The program's own directory: no sticky directory here.
    out->looked = trust->check(dir.fd, real, TrustPosition::program_directory_or_file);
    if (out->looked && out->found) {
      char file[host_path_size];
      out->looked = join_normalised(real, out->name, file, sizeof file) &&
                    trusted_component(dir.fd, out->name, out->seen, file, *trust->account,
                                      TrustPosition::program_directory_or_file, trust->failure);
    }
  }
  if (!out->looked) {
    let_go(&dir);
    return false;
  }
  out->directory = dir.fd;
  out->borrowed = dir.borrowed;
  out->identity_known = dir.identity_known;
  out->directory_dev = dir.dev;
  out->directory_ino = dir.ino;
  return true;
}

}  // namespace

bool resolve_place(const char* path, const LinkRule& rule, HeldPlace* out, WalkCache* cache) {
  return walk(path, rule, out, cache, nullptr);
}

bool resolve_program(const char* path, const LinkRule& rule, const RunningAccount& account,
                     HeldPlace* out, TrustFailure* failure) {
  *failure = TrustFailure{};
  const TrustWalk trust{&account, failure};
  return walk(path, rule, out, nullptr, &trust);
}

void release_place(HeldPlace* place) {
  if (!place->borrowed) close_quietly(place->directory);
  place->directory = -1;
  place->borrowed = false;
}

bool own_place(HeldPlace* place) {
  if (!place->borrowed) return place->directory >= 0;
  const int fd = ::fcntl(place->directory, F_DUPFD_CLOEXEC, 0);
  place->borrowed = false;
  place->directory = fd;
  return fd >= 0;
}

bool trusted_directory(const char* path, const LinkRule& rule) {
  char work[host_path_size];
  const std::size_t n = std::strlen(path);
  if (path[0] != '/' || n + 1 > sizeof work) return false;
  std::memcpy(work, path, n + 1);
  // The last component that is a name: what follows it ("/", ".", "..")
  // walks no link, and the links before it are all on the walk to it.
  for (;;) {
    std::size_t end = std::strlen(work);
    while (end > 1 && work[end - 1] == '/') work[--end] = '\0';
    char* slash = std::strrchr(work, '/');
    const char* last = slash + 1;
    if (std::strcmp(last, ".") != 0 && std::strcmp(last, "..") != 0) break;
    *slash = '\0';
  }
  if (work[0] == '\0' || std::strcmp(work, "/") == 0) return true;
  HeldPlace place;
  if (!resolve_place(work, rule, &place)) return false;
  struct stat st;
  const bool is_directory =
      ::fstatat(place.directory, place.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  release_place(&place);
  return is_directory;
}

}  // namespace zentu
