#include "platform/win32/links.hpp"

#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace zentu {
namespace {

// A SID of the given kind, made by the system.
struct WellKnown {
  explicit WellKnown(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof sid;
    made = CreateWellKnownSid(type, nullptr, sid, &size) != 0;
  }
  PSID get() { return made ? static_cast<PSID>(sid) : nullptr; }
  alignas(8) unsigned char sid[SECURITY_MAX_SID_SIZE] = {};
  bool made = false;
};

// A SID from its text ("S-1-5-21-...").
struct Parsed {
  explicit Parsed(const char* text) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    // S-1-5-21-a-b-c-rid, the form of an account of a machine or domain.
    unsigned long a = 0, b = 0, c = 0, rid = 0;
    if (std::sscanf(text, "S-1-5-21-%lu-%lu-%lu-%lu", &a, &b, &c, &rid) == 4)
      AllocateAndInitializeSid(&nt, 5, 21, a, b, c, rid, 0, 0, 0, &sid);
  }
  ~Parsed() {
    if (sid != nullptr) FreeSid(sid);
  }
  PSID sid = nullptr;
};

// The owner is faked: wine runs every program as one account, so the
// decision is tested on SIDs made here rather than on files.
TEST(Win32Links, OwnersWhoseLinksAreFollowed) {
  Parsed self("S-1-5-21-11-22-33-1000");
  Parsed other("S-1-5-21-11-22-33-1001");
  Parsed same_rid_elsewhere("S-1-5-21-44-55-66-1000");
  WellKnown admins(WinBuiltinAdministratorsSid);
  WellKnown system(WinLocalSystemSid);
  WellKnown everyone(WinWorldSid);
  WellKnown users(WinBuiltinUsersSid);
  WellKnown authenticated(WinAuthenticatedUserSid);
  ASSERT_TRUE(self.sid && other.sid && admins.made && system.made && everyone.made);
  EXPECT_TRUE(link_owner_trusted(self.sid, self.sid));
  EXPECT_TRUE(link_owner_trusted(admins.get(), self.sid));
  EXPECT_TRUE(link_owner_trusted(system.get(), self.sid));
  EXPECT_TRUE(link_owner_trusted(admins.get(), nullptr));
  for (PSID refused : {other.sid, same_rid_elsewhere.sid, everyone.get(), users.get(),
                       authenticated.get(), static_cast<PSID>(nullptr)})
    EXPECT_FALSE(link_owner_trusted(refused, self.sid));
  EXPECT_FALSE(link_owner_trusted(self.sid, nullptr));
}

// A security descriptor from its SDDL text, made by the system.
struct Descriptor {
  explicit Descriptor(const wchar_t* sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr);
  }
  ~Descriptor() {
    if (sd != nullptr) LocalFree(sd);
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
};

// The owners and descriptors are faked, as for the links' owners: wine
// tells every host file as one account's.
TEST(Win32Links, ASecondHardLinkOnlyWhereNoOtherAccountCanHaveMadeIt) {
  Parsed self("S-1-5-21-11-22-33-1000");
  Parsed other("S-1-5-21-11-22-33-1001");
  WellKnown admins(WinBuiltinAdministratorsSid);
  ASSERT_TRUE(self.sid && other.sid && admins.made);
  // The account's own directory as Windows makes one: the account, SYSTEM
  // and Administrators with full control, Users reading.
  const std::wstring own =
      L"O:S-1-5-21-11-22-33-1000D:(A;;FA;;;S-1-5-21-11-22-33-1000)"
      L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
  struct Case {
    const char* label;
    std::wstring directory;
    bool trusted;
  };
  const Case cases[] = {
      {"the account's directory", own, true},
      {"owned by Administrators", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)", true},
      {"owned by TrustedInstaller",
       L"O:S-1-5-80-956008885-3418522649-1831038044-1850883720-4063881241D:(A;;FA;;;SY)", true},
      {"creator owner and inherited grants only", own + L"(A;OICIIO;GA;;;CO)(A;OICIIO;GA;;;WD)",
       true},
      {"another account denied", own + L"(D;;FA;;;S-1-5-21-11-22-33-1001)", true},
      {"another account may add a file", own + L"(A;;0x2;;;S-1-5-21-11-22-33-1001)", false},
      {"everyone may write (a host mode 0777 under wine)", own + L"(A;;0x1301ff;;;WD)", false},
      {"users may change its permissions", own + L"(A;;WD;;;BU)", false},
      {"authenticated users may take it", own + L"(A;;WO;;;AU)", false},
      {"users granted generic write", own + L"(A;;GW;;;BU)", false},
      {"owned by another account", L"O:S-1-5-21-11-22-33-1001D:(A;;FA;;;SY)", false},
  };
  for (const Case& c : cases) {
    Descriptor directory(c.directory.c_str());
    ASSERT_NE(directory.sd, nullptr) << c.label;
    EXPECT_EQ(hard_links_trusted(2, self.sid, directory.sd, self.sid, nullptr), c.trusted)
        << c.label;
    // One link is always the file's own; another account's file never.
    EXPECT_TRUE(hard_links_trusted(1, other.sid, directory.sd, self.sid, nullptr)) << c.label;
    EXPECT_FALSE(hard_links_trusted(2, other.sid, directory.sd, self.sid, nullptr)) << c.label;
  }
  Descriptor directory(own.c_str());
  // The token's default owner of new files (Administrators, elevated) is
  // the account's too; Administrators are not, when not that owner.
  EXPECT_TRUE(hard_links_trusted(2, admins.get(), directory.sd, self.sid, admins.get()));
  EXPECT_FALSE(hard_links_trusted(2, admins.get(), directory.sd, self.sid, nullptr));
  EXPECT_FALSE(hard_links_trusted(3, self.sid, nullptr, self.sid, nullptr));
  // A null DACL lets everyone do everything (made by hand: wine's SDDL
  // reader makes an empty one of "D:NO_ACCESS_CONTROL").
  SECURITY_DESCRIPTOR open_to_all;
  ASSERT_TRUE(InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open_to_all, self.sid, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE));
  EXPECT_FALSE(hard_links_trusted(2, self.sid, &open_to_all, self.sid, nullptr));
  EXPECT_FALSE(hard_links_trusted(2, nullptr, directory.sd, self.sid, nullptr));
}

TEST(Win32Links, NameSurrogatesAreLinks) {
  EXPECT_TRUE(reparse_tag_is_link(IO_REPARSE_TAG_SYMLINK));
  EXPECT_TRUE(reparse_tag_is_link(IO_REPARSE_TAG_MOUNT_POINT));  // junctions, mount points
  EXPECT_TRUE(reparse_tag_is_link(0));                           // not told (wine)
  // Hierarchical storage, deduplicated files, cloud placeholders: ordinary files.
  for (DWORD tag : {DWORD{0xC0000004}, DWORD{0x80000013}, DWORD{0x9000001A}})
    EXPECT_FALSE(reparse_tag_is_link(tag)) << std::hex << tag;
}

TEST(Win32Links, PathsComparedWithoutPrefixOrCase) {
  wchar_t out[64];
  ASSERT_TRUE(comparable_path(L"\\\\?\\C:\\BBS\\Bull", out, 64));
  EXPECT_EQ(std::wstring(out), L"C:\\BBS\\Bull");
  ASSERT_TRUE(comparable_path(L"\\\\?\\UNC\\server\\share\\d", out, 64));
  EXPECT_EQ(std::wstring(out), L"\\\\server\\share\\d");
  ASSERT_TRUE(comparable_path(L"C:/BBS/BULL", out, 64));
  EXPECT_EQ(std::wstring(out), L"C:\\BBS\\BULL");
  EXPECT_FALSE(comparable_path(L"C:\\BBS\\BULL", out, 11));
  EXPECT_TRUE(comparable_path(L"C:\\BBS\\BULL", out, 12));

  EXPECT_TRUE(same_path(L"C:\\BBS\\bull", L"c:\\bbs\\BULL\\"));
  EXPECT_FALSE(same_path(L"C:\\BBS\\BULL", L"C:\\BBS\\BULL2"));
  EXPECT_TRUE(path_inside(L"C:\\ROOT\\BBS\\X.TXT", L"C:\\root"));
  EXPECT_TRUE(path_inside(L"C:\\ROOT", L"C:\\ROOT\\"));
  EXPECT_TRUE(path_inside(L"C:\\ROOT\\A", L"C:\\"));
  EXPECT_FALSE(path_inside(L"C:\\ROOTS\\A", L"C:\\ROOT"));
  EXPECT_FALSE(path_inside(L"C:\\OUTSIDE", L"C:\\ROOT"));
  EXPECT_FALSE(path_inside(L"C:\\RO", L"C:\\ROOT"));
}

}  // namespace
}  // namespace zentu
