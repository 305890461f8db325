// The host contract (platform/host_contract_test.hpp) on the POSIX host: a
// throw-away directory under /tmp as drive C:, the process's working
// directory and PATH put back afterwards.
#include "platform/host_contract_test.hpp"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/posix/host.hpp"

namespace zentu {
namespace {

// The callback of nftw; a result other than 0 ends the walk, so the first entry that cannot be
// removed leaves the rest in place.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

class PosixTree final : public ContractTree {
 public:
  // A step that fails returns early with host_ still null, which is what made() reports.
  PosixTree() {
    char name[] = "/tmp/zentu-contract-XXXXXX";
    // The root is kept with its links resolved, because relative() compares it as text with what
    // `pwd -P` prints.
    char real[PATH_MAX];
    if (::mkdtemp(name) == nullptr || ::realpath(name, real) == nullptr) return;
    root_ = real;
    if (::getcwd(saved_cwd_, sizeof saved_cwd_) == nullptr || ::chdir(root_.c_str()) != 0) return;
    // The value is copied, since a later setenv may invalidate getenv's pointer; had_path_ tells
    // an unset PATH from an empty one.
    if (const char* path = std::getenv("PATH")) saved_path_ = path, had_path_ = true;
    const std::string map = "C=" + root_;
    host_ = std::make_unique<PosixHost>(map.c_str(), root_.c_str());
  }
  ~PosixTree() override {
    // The host goes first, so that it discards its open replacements while their directory still
    // exists.
    host_.reset();
    if (had_path_)
      ::setenv("PATH", saved_path_.c_str(), 1);
    else
      ::unsetenv("PATH");
    if (saved_cwd_[0] != '\0' && ::chdir(saved_cwd_) != 0) std::perror("chdir");
    // FTW_DEPTH visits a directory after its contents, so it is empty when removed; FTW_PHYS
    // removes a link itself and never walks through it.
    if (!root_.empty()) ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  bool made() const { return host_ != nullptr; }

  Host& host() override { return *host_; }
  // Makes each level in turn: "A/B" makes A, then A/B. A level that already exists just fails its
  // mkdir, which is ignored.
  void add_dir(const std::string& rel) override {
    std::string p = root_;
    std::stringstream parts(rel);
    for (std::string part; std::getline(parts, part, '/');) {
      p += "/" + part;
      ::mkdir(p.c_str(), 0755);
    }
  }
  void add_file(const std::string& rel, const std::string& bytes) override {
    put(rel, bytes, 0644);
  }
  void remove_dir(const std::string& rel) override {
    EXPECT_EQ(::rmdir(host_path(rel).c_str()), 0) << rel;
  }
  // An empty file gives "", so a file that cannot be opened needs a text of its own.
  std::string file(const std::string& rel) override {
    std::ifstream in(host_path(rel), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> names(const std::string& rel) override {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(host_path(rel).c_str())) {
      while (const dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          out.push_back(e->d_name);
      ::closedir(d);
    }
    // readdir promises no order, so sorting makes the lists comparable.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string host_path(const std::string& rel) override {
    return rel.empty() ? root_ : root_ + "/" + rel;
  }
  std::string relative(const std::string& path) override {
    if (path == root_) return "";
    const std::string prefix = root_ + "/";
    // The slash in the prefix keeps a sibling such as root_ + "2" from passing as inside.
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : "<outside>";
  }
  bool holds_names_differing_in_case() override { return true; }
  std::string program_name(const std::string& base) override { return base; }
  // The script writes RECORD.TXT into the directory it is started in, not the one it lies in, so
  // the record also shows where the host started it.
  void add_recorder(const std::string& rel, const std::string& base, int status) override {
    put(rel + "/" + base,
        "#!/bin/sh\n{ pwd -P; echo \"$*\"; } > RECORD.TXT\necho out\nexit " +
            std::to_string(status) + "\n",
        0755);
  }
  std::string add_not_a_program(const std::string& rel, const std::string& base) override {
    put(rel + "/" + base, "not a program\n", 0755);
    return base;
  }
  // Turns only the first line root-relative: root_ + "/DOORS\nA B\n" becomes "DOORS\nA B\n".
  std::string record(const std::string& rel) override {
    std::string bytes = file(rel + "/RECORD.TXT");
    if (bytes == "<missing>") return bytes;
    const std::size_t end = bytes.find('\n');
    return relative(bytes.substr(0, end)) + bytes.substr(end);
  }
  void set_search_path(const std::vector<std::string>* entries) override {
    if (entries == nullptr) {
      ::unsetenv("PATH");
      return;
    }
    const std::string path = search_path_text(*entries, ':');
    ::setenv("PATH", path.c_str(), 1);
  }

 private:
  void put(const std::string& rel, const std::string& bytes, mode_t mode) {
    const std::size_t slash = rel.rfind('/');
    if (slash != std::string::npos) add_dir(rel.substr(0, slash));
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // chmod, which sets the exact mode whatever the umask.
    std::ofstream(host_path(rel), std::ios::binary) << bytes;
    ::chmod(host_path(rel).c_str(), mode);
  }

  std::string root_;
  char saved_cwd_[PATH_MAX] = {};
  std::string saved_path_;
  bool had_path_ = false;
  std::unique_ptr<PosixHost> host_;
};

INSTANTIATE_TEST_SUITE_P(Posix, HostContract,
                         ::testing::Values(ContractHost{"posix", make_contract_tree<PosixTree>}),
                         contract_host_name);

}  // namespace
}  // namespace zentu
