// Whom a file or directory lets change it, decided from its owner, its mode
// and its access ACL (access_acl.hpp): whether a program may be started from it (the file, and every
// directory from the host's root down to it), and whether a file with more
// than one hard link may be opened. No system call is made here; the walks
// (walk.cpp) fill in what they saw.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace zentu {

// The account the process runs as: its effective user id and every group
// it is in (the effective group first).
struct RunningAccount {
  uid_t user = 0;
  const gid_t* groups = nullptr;
  std::size_t group_count = 0;
  bool is_root() const { return user == 0; }
  bool in_group(gid_t group) const;
};

// Where a component lies on a program's path: above the directory that
// holds the program (a sticky directory such as /tmp may be there), or the
// program's own directory and the program itself.
enum class TrustPosition : std::uint8_t { above_program_directory, program_directory_or_file };

// Why a component makes a program untrusted.
enum class Distrust : std::uint8_t {
  none,
  foreign_owner,       // owned by neither root nor the running user
  group_writable,      // another member of its group may change it
  other_writable,      // every account may change it
  refused_link,        // reached through a link that is not followed
  acl_user_writable,   // its access ACL lets another named user change it
  acl_group_writable,  // its access ACL lets a group not trusted change it
  acl_not_judged,      // its access ACL cannot be read, or is malformed or too long
  pseudo_file_system,  // a directory of /proc or its kin, whose links name what they will
  // A script's "#!" line (script_interpreter.hpp):
  interpreter_through_env,   // env, which finds the interpreter on PATH
  interpreter_not_absolute,  // a relative path, found from the current directory
  interpreter_unclear,       // no path, or one that does not end in the head
  too_many_interpreters,     // more than max_interpreters in a row
  setting_unusable,          // a variable that is unset or names no absolute directory
};

struct AclFinding;

// The component owned by owner and group with mode (the type bits
// included): none when no account but root and the running user (and, not
// running as root, the members of a group the running user is in) can
// change it, or, above the program's directory, when it is a sticky
// directory. acl is what its access ACL says when it has one (nullptr:
// none); the group's write is then the ACL's, not the mode's group bits
// (which show the ACL's mask).
Distrust component_distrust(uid_t owner, gid_t group, mode_t mode, const RunningAccount& account,
                            TrustPosition position, const AclFinding* acl = nullptr);

// Whether a file with link_count hard links may be opened: one link always;
// more only when no other account can have made the link, that is when the
// file is the running user's and, running as root, the directory it was
// found in may be written by no other account.
bool hard_links_trusted(std::uint64_t link_count, uid_t file_owner, uid_t directory_owner,
                        mode_t directory_mode, uid_t user);

// What is wrong and what mends it, after the component's path: "is owned
// by uid 1000 (...)", "may be written by group 50 (run zentu as the BBS
// account, or chmod g-w)", "has the ACL entry user:1000:rwx (mask rwx),
// which lets uid 1000 write it (setfacl -x u:1000)" (acl: the finding of
// an ACL distrust); into out (size bytes, cut to fit).
void distrust_reason(Distrust why, uid_t owner, gid_t group, bool running_as_root, char* out,
                     std::size_t size, const AclFinding* acl = nullptr);

}  // namespace zentu
