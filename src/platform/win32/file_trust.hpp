// Whom a file or folder lets change it, decided from its security
// descriptor alone: whether a program (the game's, the runner) or
// zentu.cfg may be trusted. Its owner must be the running account,
// Administrators, SYSTEM or TrustedInstaller, and no entry of its DACL may
// allow another principal to write it, append to it, add to it, remove or
// rename it or what it holds, or change its permissions or owner. No file
// is opened here; the host reads the descriptors (program_trust.cpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zentu {

// Where a component lies on the way to the file: above the folder that
// holds it, where creating a new entry changes nothing on the way (every
// user may add folders to C:\ by default), or the file's own folder and the
// file itself, where a new entry could be a DLL that the program loads.
enum class AclPosition : std::uint8_t { above_file_folder, file_folder_or_file };

// Why a component is not trusted.
enum class AclDistrust : std::uint8_t {
  none,
  foreign_owner,  // owned by another principal (who)
  no_owner,       // the descriptor names no owner
  no_dacl,        // no DACL, or a null one: every principal has every right
  grants_write,   // an entry allows who the rights in rights
};

struct AclVerdict {
  AclDistrust why = AclDistrust::none;
  PSID who = nullptr;      // into the descriptor judged
  ACCESS_MASK rights = 0;  // the rights of concern granted, generic rights mapped
};

// The principals trusted as owner and in the DACL: self (the running
// account), Administrators, SYSTEM and TrustedInstaller.
bool trusted_principal(PSID sid, PSID self);

// The rights of concern in an access mask at position: on the file and its
// folder FILE_WRITE_DATA (FILE_ADD_FILE), FILE_APPEND_DATA
// (FILE_ADD_SUBDIRECTORY), DELETE, FILE_DELETE_CHILD, WRITE_DAC and
// WRITE_OWNER; above it the same but the two that only add entries.
// GENERIC_WRITE and GENERIC_ALL count as the file rights they stand for.
ACCESS_MASK rights_of_concern(ACCESS_MASK mask, AclPosition position);

// The verdict on a component with descriptor (owner and DACL read) for the
// running account self. Allow entries count, inherit-only ones (they give
// nothing on the component itself) and deny entries do not.
AclVerdict judge_descriptor(PSECURITY_DESCRIPTOR descriptor, PSID self, AclPosition position);

}  // namespace zentu
