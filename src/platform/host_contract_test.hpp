// The host contract: one suite of cases (host_contract_test.cpp) that every
// host passes, run against the fake host over its in-memory tree and against
// the build's own host over a throw-away directory, so that a unit test on the
// fake cannot pass where the real host answers otherwise.
//
// Each host gives a ContractTree: a tree that it alone uses, with drive C:
// mapped onto the tree's root and the host started there. The cases set the
// tree up and read it back through the tree, never through the host under
// test, and set up what the host is to find before they ask it: a host may
// keep what it learnt of the tree until it starts a program (the POSIX
// host's walks and names). A host's tree is made in its own folder's host_contract_test.cpp,
// which instantiates the suite with it (the fake's in the suite's own file).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace zentu {

class ContractTree {
 public:
  virtual ~ContractTree() = default;
  // The host under test, drive C: mapped onto the tree's root, started there.
  virtual Host& host() = 0;

  // Paths relative to the tree's root, components joined by '/'.
  virtual void add_dir(const std::string& rel) = 0;
  virtual void add_file(const std::string& rel, const std::string& bytes) = 0;
  // Removes the empty directory rel.
  virtual void remove_dir(const std::string& rel) = 0;
  // The bytes of the file rel, or "<missing>".
  virtual std::string file(const std::string& rel) = 0;
  // The names of the entries in the directory rel, in byte order, hidden
  // and temporary ones included.
  virtual std::vector<std::string> names(const std::string& rel) = 0;
  // The host path of rel, in the host's spelling.
  virtual std::string host_path(const std::string& rel) = 0;
  // Where the host path lies in the tree, relative to its root ("" at the
  // root), separators as '/'; "<outside>" when not in the tree. The root's
  // own spelling is compared as the host's file system compares names.
  virtual std::string relative(const std::string& host_path) = 0;
  // Whether one directory can hold names that differ in case alone.
  virtual bool holds_names_differing_in_case() = 0;

  // The name of a program called base on this host (Windows: base.CMD).
  virtual std::string program_name(const std::string& base) = 0;
  // A program base in the directory rel that, started, writes RECORD.TXT in
  // its working directory (what record() reads back), writes the line
  // "out" to its standard output and exits with status.
  virtual void add_recorder(const std::string& rel, const std::string& base, int status) = 0;
  // A file named as a program base in the directory rel, that may be
  // executed, whose first bytes are no program's; answers its name
  // (Windows: base.EXE).
  virtual std::string add_not_a_program(const std::string& rel, const std::string& base) = 0;
  // What a recorder started in the directory rel wrote: its working
  // directory relative to the root, '\n', its words joined by blanks, '\n';
  // "<missing>" when nothing was written there.
  virtual std::string record(const std::string& rel) = 0;
  // The host's search path for commands: the entries joined by its
  // separator, an entry "@rel" as the host path of rel, any other as it
  // stands; nullptr leaves the path unset.
  virtual void set_search_path(const std::vector<std::string>* entries) = 0;

 protected:
  // The entries of a search path joined by separator, as set_search_path
  // takes them.
  std::string search_path_text(const std::vector<std::string>& entries, char separator) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) text += separator;
      const std::string& e = entries[i];
      text += e.rfind('@', 0) == 0 ? host_path(e.substr(1)) : e;
    }
    return text;
  }
};

struct ContractHost {
  const char* name;
  std::unique_ptr<ContractTree> (*make)();
};
// A case's parameter in GoogleTest's messages: the host's name.
inline void PrintTo(const ContractHost& host, std::ostream* out) { *out << host.name; }

class HostContract : public ::testing::TestWithParam<ContractHost> {
 protected:
  void SetUp() override {
    tree_ = GetParam().make();
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override { tree_.reset(); }
  ContractTree& tree() { return *tree_; }
  Host& host() { return tree_->host(); }

 private:
  std::unique_ptr<ContractTree> tree_;
};

// A host's tree for the suite: Tree, or none when it could not be made.
template <typename Tree>
std::unique_ptr<ContractTree> make_contract_tree() {
  auto tree = std::make_unique<Tree>();
  if (!tree->made()) return nullptr;
  return tree;
}

// The name of an instantiation's cases: the host's.
inline std::string contract_host_name(const ::testing::TestParamInfo<ContractHost>& info) {
  return info.param.name;
}

}  // namespace zentu
