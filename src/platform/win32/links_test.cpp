#include "platform/win32/links.hpp"

#include <gtest/gtest.h>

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
