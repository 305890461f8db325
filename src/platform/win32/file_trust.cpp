// Whom a file or folder lets change it, from its security descriptor.
#include "platform/win32/file_trust.hpp"

namespace zentu {
namespace {

// NT SERVICE\TrustedInstaller: S-1-5-80 and the five sub-authorities of
// the service's name.
constexpr DWORD trusted_installer_rids[] = {80,         956008885,  3418522649,
                                            1831038044, 1853292631, 2271478464};

// Matches the whole SID: the number of sub-authorities, the authority, then each sub-authority in
// turn. Another service's SID also begins with 80, so the first value alone would not do.
bool is_trusted_installer(PSID sid) {
  const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  const PSID_IDENTIFIER_AUTHORITY authority = GetSidIdentifierAuthority(sid);
  constexpr UCHAR count = sizeof trusted_installer_rids / sizeof trusted_installer_rids[0];
  // The count comes first because GetSidSubAuthority has no defined answer for an index past the
  // SID's end; a shorter SID must not reach the loop below.
  if (authority == nullptr || *GetSidSubAuthorityCount(sid) != count) return false;
  for (int i = 0; i < 6; ++i)
    if (authority->Value[i] != nt.Value[i]) return false;
  for (UCHAR i = 0; i < count; ++i)
    if (*GetSidSubAuthority(sid, i) != trusted_installer_rids[i]) return false;
  return true;
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != 0; }

// The SID of an allow entry, or nullptr for an entry that allows nothing.
PSID allowed_sid(const ACE_HEADER* header) {
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
      return const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->SidStart);
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return const_cast<DWORD*>(
          &reinterpret_cast<const ACCESS_ALLOWED_CALLBACK_ACE*>(header)->SidStart);
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      // The two GUIDs stand before the SID only when their flags say so.
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header);
      // Without GUIDs the SID starts where ObjectType would be; one GUID moves it 16 bytes on, two
      // 32. The structure's own SidStart is right only when both are there.
      const BYTE* at = reinterpret_cast<const BYTE*>(&ace->ObjectType);
      if ((ace->Flags & ACE_OBJECT_TYPE_PRESENT) != 0) at += sizeof(GUID);
      if ((ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0) at += sizeof(GUID);
      return const_cast<BYTE*>(at);
    }
    default:
      return nullptr;
  }
}

}  // namespace

bool trusted_principal(PSID sid, PSID self) {
  if (sid == nullptr || !IsValidSid(sid)) return false;
  // A null self matches nobody, which leaves only the three fixed principals.
  if (self != nullptr && EqualSid(sid, self)) return true;
  return is_well_known(sid, WinBuiltinAdministratorsSid) || is_well_known(sid, WinLocalSystemSid) ||
         is_trusted_installer(sid);
}

ACCESS_MASK rights_of_concern(ACCESS_MASK mask, AclPosition position) {
  GENERIC_MAPPING files = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                           FILE_ALL_ACCESS};
  // Without this step an entry with GENERIC_ALL would pass as harmless, since the generic bits
  // overlap none of the file rights tested below.
  MapGenericMask(&mask, &files);
  ACCESS_MASK concern = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;
  if (position == AclPosition::file_folder_or_file) concern |= FILE_WRITE_DATA | FILE_APPEND_DATA;
  return mask & concern;
}

AclVerdict judge_descriptor(PSECURITY_DESCRIPTOR descriptor, PSID self, AclPosition position) {
  AclVerdict v;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // The owner is judged before the DACL, because Windows by default lets an owner rewrite the DACL
  // whatever its entries say.
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr) {
    v.why = AclDistrust::no_owner;
    return v;
  }
  if (!trusted_principal(owner, self)) {
    v.why = AclDistrust::foreign_owner;
    v.who = owner;
    return v;
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr) {
    v.why = AclDistrust::no_dacl;
    return v;
  }
  // The first entry that grants something decides. Deny entries are not subtracted from later
  // allow entries, and an empty DACL passes, as it grants nothing.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) {
      v.why = AclDistrust::no_dacl;  // a DACL that cannot be read allows who knows what
      return v;
    }
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    const PSID sid = allowed_sid(header);
    // The null test must stay: trusted_principal answers false for null, so a deny entry would
    // otherwise be taken for a grant to a stranger.
    if (sid == nullptr || trusted_principal(sid, self)) continue;
    // Every allow entry keeps its mask right after its header.
    const ACCESS_MASK mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask;
    // Modify, 0x1301bf, leaves 0x10006 on the file (DELETE, append, write) but 0x10000 above it.
    // Read and execute, 0x1200a9, leaves 0, and the walk goes on.
    if (const ACCESS_MASK rights = rights_of_concern(mask, position); rights != 0) {
      v.why = AclDistrust::grants_write;
      v.who = sid;
      v.rights = rights;
      return v;
    }
  }
  return v;
}

}  // namespace zentu
