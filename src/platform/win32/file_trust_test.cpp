/*
 * Checks the trust rules from the inside out: first single SIDs, then access masks, then whole
 * descriptors judged at both positions. Most descriptors are parsed from SDDL text, while those
 * that need a null DACL or special entry types are assembled in memory. Nothing here touches a
 * file, so the results do not depend on the disk or on the account running the tests. The small
 * holder types own what a verdict's who points into, so they must outlive the verdict.
 */
#include "platform/win32/file_trust.hpp"

#include <gtest/gtest.h>
#include <sddl.h>

#include <cstring>
#include <string>

namespace zentu {
namespace {

// The account zentu runs as in these cases, and another one.
constexpr const wchar_t* self_text = L"S-1-5-21-11-22-33-1000";
// Differs from self_text in the last sub-authority only, so a comparison that stopped at the
// shared part would take the two accounts for one.
constexpr const wchar_t* other_text = L"S-1-5-21-11-22-33-1001";

// Owns a SID that the system allocated with LocalAlloc, hence LocalFree. When the text does not
// parse, sid stays null, and LocalFree accepts null.
struct Sid {
  explicit Sid(const wchar_t* text) { ConvertStringSidToSidW(text, &sid); }
  ~Sid() { LocalFree(sid); }
  PSID sid = nullptr;
};

// A descriptor from its SDDL text, as icacls would show it.
struct Descriptor {
  explicit Descriptor(const std::wstring& sddl) {
    made = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                                nullptr) != 0;
  }
  ~Descriptor() { LocalFree(sd); }
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Lets a test stop on SDDL that did not parse, rather than judge a null descriptor and report a
  // misleading reason.
  bool made = false;
};

// Only the owner part of an SDDL text. Used alone it gives a descriptor with no DACL; followed by
// a bare "D:" it gives an empty one, and the two get opposite verdicts.
std::wstring owner(const wchar_t* sid) { return std::wstring(L"O:") + sid; }

TEST(Win32FileTrust, TrustedPrincipals) {
  Sid self(self_text);
  // In order: self, Administrators, SYSTEM and TrustedInstaller. The first passes only because it
  // is handed in as self.
  for (const wchar_t* text : {self_text, L"S-1-5-32-544", L"S-1-5-18",
                              L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"}) {
    Sid sid(text);
    EXPECT_TRUE(trusted_principal(sid.sid, self.sid)) << text;
  }
  // Another account, Users, Authenticated Users, Everyone, CREATOR OWNER,
  // another service, and TrustedInstaller's SID with one sub-authority less
  // or changed.
  for (const wchar_t* text :
       {other_text, L"S-1-5-32-545", L"S-1-5-11", L"S-1-1-0", L"S-1-3-0", L"S-1-5-7",
        L"S-1-5-80-956008885-3418522649-1831038044-1853292631",
        L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", L"S-1-5-19"}) {
    Sid sid(text);
    EXPECT_FALSE(trusted_principal(sid.sid, self.sid)) << text;
  }
}

TEST(Win32FileTrust, RightsOfConcernOnTheFileAndAboveIt) {
  struct Case {
    ACCESS_MASK mask;
    ACCESS_MASK on_file;   // file_folder_or_file
    ACCESS_MASK above_it;  // above_file_folder
  };
  // GENERIC_WRITE maps to more than is expected here: the attribute, READ_CONTROL and SYNCHRONIZE
  // bits are dropped, which leaves 0x2 and 0x4 on the file and nothing above it.
  const Case cases[] = {
      {FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0, 0},
      {FILE_WRITE_DATA, FILE_WRITE_DATA, 0},
      {FILE_APPEND_DATA, FILE_APPEND_DATA, 0},  // FILE_ADD_SUBDIRECTORY on a folder
      {FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, 0, 0},
      {DELETE, DELETE, DELETE},
      {FILE_DELETE_CHILD, FILE_DELETE_CHILD, FILE_DELETE_CHILD},
      {WRITE_DAC, WRITE_DAC, WRITE_DAC},
      {WRITE_OWNER, WRITE_OWNER, WRITE_OWNER},
      {GENERIC_WRITE, FILE_WRITE_DATA | FILE_APPEND_DATA, 0},
      {GENERIC_READ | GENERIC_EXECUTE, 0, 0},
      {GENERIC_ALL,
       FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER,
       DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER},
  };
  for (const Case& c : cases) {
    // The mask is printed on failure, as these rows carry no label.
    EXPECT_EQ(rights_of_concern(c.mask, AclPosition::file_folder_or_file), c.on_file) << c.mask;
    EXPECT_EQ(rights_of_concern(c.mask, AclPosition::above_file_folder), c.above_it) << c.mask;
  }
}

TEST(Win32FileTrust, Descriptors) {
  Sid self(self_text);
  const std::wstring by_self = owner(self_text);
  const std::wstring by_other = owner(other_text);
  const std::wstring other = other_text;
  struct Case {
    const char* label;
    std::wstring sddl;
    AclDistrust on_file;
    AclDistrust above_it;
    ACCESS_MASK rights;  // on the file
  };
  // In an entry, WD means WRITE_DAC in the rights field but Everyone in the last one. The
  // hexadecimal masks build on each other: 0x1200a9 reads and executes, 0x1301bf adds writing and
  // DELETE, 0x1301ff adds FILE_DELETE_CHILD (0x40) as well.
  const Case cases[] = {
      // Windows' own default for a program under Program Files.
      {"program files",
       L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
       L"D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       L"(A;;0x1200a9;;;SY)(A;;0x1200a9;;;BA)(A;;0x1200a9;;;BU)",
       AclDistrust::none, AclDistrust::none, 0},
      // C:\ as Windows sets it up: Authenticated Users may add folders there
      // and have Modify on what they make (inherit only).
      {"system drive root",
       L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
       L"(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)",
       AclDistrust::grants_write, AclDistrust::none, FILE_APPEND_DATA},
      // A folder made under C:\ inherits Modify for Authenticated Users.
      {"folder below the root", L"O:BAD:(A;ID;FA;;;BA)(A;ID;0x1301bf;;;AU)(A;ID;0x1200a9;;;BU)",
       AclDistrust::grants_write, AclDistrust::grants_write,
       FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE},
      {"own and private", by_self + L"D:(A;;FA;;;" + self_text + L")(A;;FA;;;SY)",
       AclDistrust::none, AclDistrust::none, 0},
      {"another account owns it", by_other + L"D:(A;;FA;;;SY)", AclDistrust::foreign_owner,
       AclDistrust::foreign_owner, 0},
      {"no DACL", by_self, AclDistrust::no_dacl, AclDistrust::no_dacl, 0},
      {"empty DACL", by_self + L"D:", AclDistrust::none, AclDistrust::none, 0},
      {"Everyone reads", by_self + L"D:(A;;0x1200a9;;;WD)", AclDistrust::none, AclDistrust::none,
       0},
      {"Everyone writes", by_self + L"D:(A;;FW;;;WD)", AclDistrust::grants_write, AclDistrust::none,
       FILE_WRITE_DATA | FILE_APPEND_DATA},
      {"another deletes", by_self + L"D:(A;;SD;;;" + other + L")", AclDistrust::grants_write,
       AclDistrust::grants_write, DELETE},
      {"another deletes entries", by_self + L"D:(A;;0x40;;;" + other + L")",
       AclDistrust::grants_write, AclDistrust::grants_write, FILE_DELETE_CHILD},
      {"another changes the DACL", by_self + L"D:(A;;WD;;;" + other + L")",
       AclDistrust::grants_write, AclDistrust::grants_write, WRITE_DAC},
      {"another takes it over", by_self + L"D:(A;;WO;;;" + other + L")", AclDistrust::grants_write,
       AclDistrust::grants_write, WRITE_OWNER},
      {"generic all", by_self + L"D:(A;;GA;;;BU)", AclDistrust::grants_write,
       AclDistrust::grants_write,
       FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER},
      {"generic write", by_self + L"D:(A;;GW;;;BU)", AclDistrust::grants_write, AclDistrust::none,
       FILE_WRITE_DATA | FILE_APPEND_DATA},
      // An entry that only new children inherit gives nothing here.
      {"creator owner, inherit only", by_self + L"D:(A;OICIIO;FA;;;CO)(A;;FA;;;SY)",
       AclDistrust::none, AclDistrust::none, 0},
      {"another, inherit only", by_self + L"D:(A;OICIIO;FA;;;" + other + L")", AclDistrust::none,
       AclDistrust::none, 0},
      // The same entry applying to the folder itself counts.
      {"creator owner, effective", by_self + L"D:(A;OICI;FA;;;CO)", AclDistrust::grants_write,
       AclDistrust::grants_write,
       FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER},
      // A deny entry takes away, it never grants.
      {"deny only", by_self + L"D:(D;;FA;;;WD)", AclDistrust::none, AclDistrust::none, 0},
      // Wine's picture of a mode 1777 directory (/tmp): Everyone may delete.
      {"wine's /tmp",
       by_self + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + self_text + L")(A;OICI;0x1301ff;;;WD)",
       AclDistrust::grants_write, AclDistrust::grants_write,
       FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD},
      {"wine's 0755",
       by_self + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + self_text + L")(A;OICI;0x1200a9;;;WD)",
       AclDistrust::none, AclDistrust::none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lives to the end of the loop body, because file.who points into it.
    Descriptor d(c.sddl);
    ASSERT_TRUE(d.made);
    const AclVerdict file = judge_descriptor(d.sd, self.sid, AclPosition::file_folder_or_file);
    EXPECT_EQ(file.why, c.on_file);
    // Stays 0 for every verdict but grants_write, since judge_descriptor returns before it sets
    // the rights.
    EXPECT_EQ(file.rights, c.rights);
    if (file.why == AclDistrust::grants_write || file.why == AclDistrust::foreign_owner) {
      EXPECT_NE(file.who, nullptr);
    }
    EXPECT_EQ(judge_descriptor(d.sd, self.sid, AclPosition::above_file_folder).why, c.above_it);
  }
}

// A descriptor built entry by entry, for what wine's SDDL reader does not
// take: a null DACL, and entry types beyond the plain ones.
struct Built {
  // The descriptor stores pointers, not copies: the owner's SID must outlive this object, and the
  // object must stay where it was built, since sd points into its own acl.
  Built(PSID owner, bool null_dacl) {
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&sd, owner, FALSE);
    // Object entries need the DS revision; the plain ACL_REVISION does not admit them.
    InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION_DS);
    // The DACL is marked present in both cases. A null one therefore reaches the dacl == nullptr
    // test of judge_descriptor, not the !present one that the "no DACL" case covers.
    SetSecurityDescriptorDacl(&sd, TRUE, null_dacl ? nullptr : reinterpret_cast<PACL>(acl), FALSE);
  }
  // An entry of type with mask for sid; object entries with object_guids
  // GUIDs before the SID (their flags saying which), callback ones with
  // application data after it.
  bool add(BYTE type, ACCESS_MASK mask, PSID sid, std::size_t object_guids = 0) {
    // Zeroed, so AceFlags is 0 and the entry is not inherit-only, which would make the judge skip
    // it. The largest entry, with flags, two GUIDs, a SID of 68 bytes and the data, takes 120
    // bytes.
    alignas(8) unsigned char entry[256] = {};
    auto* header = reinterpret_cast<ACE_HEADER*>(entry);
    header->AceType = type;
    std::size_t at = sizeof(ACE_HEADER);
    std::memcpy(entry + at, &mask, sizeof mask);
    at += sizeof mask;
    if (type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE) {
      // A single GUID is the inherited one, so the case covers an entry whose first flag is clear
      // and second set. Its SID then starts at 12 + 16 = 28, against 12 without GUIDs and 44 with
      // two.
      const DWORD flags = object_guids == 0 ? 0
                          : object_guids == 1
                              ? ACE_INHERITED_OBJECT_TYPE_PRESENT
                              : ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT;
      std::memcpy(entry + at, &flags, sizeof flags);
      at += sizeof flags;
      // Filled with something other than zeros, so that a reader which fails to step over the
      // GUIDs finds bytes that are no valid SID.
      std::memset(entry + at, 0x5c, sizeof(GUID) * object_guids);
      at += sizeof(GUID) * object_guids;
    }
    const DWORD sid_size = GetLengthSid(sid);
    CopySid(sid_size, entry + at, sid);
    at += sid_size;
    if (type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE)
      at += 8;  // application data
    // An entry's size must be a multiple of four. The SIDs used here take 8 + 5 * 4 = 28 bytes, so
    // a plain entry is 36 and one with two GUIDs and data is 80; neither needs rounding.
    header->AceSize = static_cast<WORD>((at + 3) & ~std::size_t{3});
    // MAXDWORD appends after the entries already there, so the order of calls is the order in
    // which the judge walks them.
    return AddAce(reinterpret_cast<PACL>(acl), ACL_REVISION_DS, MAXDWORD, entry, header->AceSize) !=
           0;
  }
  SECURITY_DESCRIPTOR sd;
  alignas(8) unsigned char acl[1024] = {};
};

TEST(Win32FileTrust, ANullDaclLetsEveryoneDoAnything) {
  Sid self(self_text);
  // The owner is self, so the owner test passes and the DACL alone decides.
  Built d(self.sid, true);
  EXPECT_EQ(judge_descriptor(&d.sd, self.sid, AclPosition::file_folder_or_file).why,
            AclDistrust::no_dacl);
  EXPECT_EQ(judge_descriptor(&d.sd, self.sid, AclPosition::above_file_folder).why,
            AclDistrust::no_dacl);
}

TEST(Win32FileTrust, EveryKindOfAllowEntryCounts) {
  Sid self(self_text);
  Sid other(other_text);
  struct Case {
    const char* label;
    BYTE type;
    std::size_t object_guids;
    bool grants;
  };
  // The mask and the principal are the same in each row; only the entry's type and the place of
  // its SID vary.
  const Case cases[] = {
      {"allowed", ACCESS_ALLOWED_ACE_TYPE, 0, true},
      {"callback", ACCESS_ALLOWED_CALLBACK_ACE_TYPE, 0, true},
      {"object, no GUID", ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, true},
      {"object, one GUID", ACCESS_ALLOWED_OBJECT_ACE_TYPE, 1, true},
      {"object, two GUIDs", ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE, 2, true},
      {"denied", ACCESS_DENIED_ACE_TYPE, 0, false},
      {"audit", SYSTEM_AUDIT_ACE_TYPE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Built d(self.sid, false);
    // Must stop the test on failure: a refused entry would leave an empty DACL, which is judged
    // none, and the denied and audit rows would pass without testing anything.
    ASSERT_TRUE(d.add(c.type, FILE_WRITE_DATA, other.sid, c.object_guids));
    const AclVerdict v = judge_descriptor(&d.sd, self.sid, AclPosition::file_folder_or_file);
    EXPECT_EQ(v.why, c.grants ? AclDistrust::grants_write : AclDistrust::none);
    if (c.grants) {
      ASSERT_NE(v.who, nullptr);
      // The verdict alone does not prove that the SID was found, since wrong bytes would count as
      // an untrusted principal too. This comparison does.
      EXPECT_TRUE(EqualSid(v.who, other.sid));
    }
  }
}

TEST(Win32FileTrust, TheEntryNamedIsTheFirstThatGrants) {
  Sid self(self_text);
  Sid other(other_text);
  // Everyone's first entry only reads and SYSTEM is trusted, so the walk passes both and stops at
  // the third, where 0x2 is FILE_WRITE_DATA. Everyone's full access after it is never reached.
  Descriptor d(owner(self_text) + L"D:(A;;0x1200a9;;;WD)(A;;FA;;;SY)(A;;0x2;;;" + other_text +
               L")(A;;FA;;;WD)");
  ASSERT_TRUE(d.made);
  const AclVerdict v = judge_descriptor(d.sd, self.sid, AclPosition::file_folder_or_file);
  ASSERT_EQ(v.why, AclDistrust::grants_write);
  EXPECT_TRUE(EqualSid(v.who, other.sid));
  // The rights are those of the one entry named, not a sum that would take in the full access
  // granted later.
  EXPECT_EQ(v.rights, static_cast<ACCESS_MASK>(FILE_WRITE_DATA));
}

}  // namespace
}  // namespace zentu
