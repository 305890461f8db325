// Opening host files safely: only regular files read or appended to, and no
// open that can block, at places the walk found.
#pragma once

#include <sys/types.h>

#include "platform/posix/walk.hpp"

namespace zentu {

enum class OpenFor { reading, appending, logging };
// A regular file opened for reading, or for appending (a missing one is
// created with mode 0666 less the umask). A FIFO, device, socket or
// directory in its place, or a link the rule refuses, is a file that cannot
// be opened (-1; errno ELOOP for a refused link, EISDIR or ENXIO for another
// kind of file). So is a file of a pseudo file system (pseudo_file_system_type: ENXIO),
// and none is created in one, and a file with more than one hard link that another account
// could have made (hard_links_trusted: EMLINK). The open never blocks; the
// descriptor returned blocks.
// create_mode is the mode a file created for appending asks for.
int open_regular(const char* path, OpenFor purpose, const LinkRule& rule, mode_t create_mode = 0666,
                 WalkCache* cache = nullptr);
int open_regular_at(const HeldPlace& place, OpenFor purpose, mode_t create_mode = 0666);

// Whether a file system of this type (statfs f_type, its low 32 bits) is
// one of the kernel's interfaces rather than data: proc, sysfs, devpts,
// debugfs, tracefs, securityfs, cgroup, cgroup2, bpf, efivarfs, configfs,
// binfmt_misc, pstore, selinuxfs, fusectl, nfsd, rpc_pipefs, mqueue,
// hugetlbfs, functionfs (Linux; none elsewhere).
bool pseudo_file_system_type(unsigned long type);

}  // namespace zentu
