#pragma once
// Temporary folders and whole-file helpers.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace orvela::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Writes `bytes` to `path`, creating its folders.
void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);
// Every path below `root`, relative, symlinks included (not followed).
std::set<std::string> tree(const fs::path& root);
// A file of the contract between page and host (contract/ at the top of the repository).
fs::path contract_file(std::string_view name);

}  // namespace orvela::test
