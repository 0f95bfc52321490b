#pragma once
// Temporary folders and whole-file helpers.

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>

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
// What is left to read from the descriptor `fd`.
std::string rest_of(int fd);
// Every path below `root`, relative, symlinks included (not followed).
std::set<std::string> tree(const fs::path& root);
// While alive, `path` keeps changing between a regular file holding `bytes` and a FIFO nobody
// writes to, each change one rename, as fast as a thread can go. An open(2) that lands on the
// FIFO without O_NONBLOCK waits for a writer for ever.
class FlippingName {
 public:
  FlippingName(fs::path path, std::string_view bytes);
  ~FlippingName();
  FlippingName(const FlippingName&) = delete;
  FlippingName& operator=(const FlippingName&) = delete;
  unsigned long flips() const { return flips_.load(); }

 private:
  fs::path path_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> flips_{0};
  std::thread thread_;
};

// A file of the contract between page and host (contract/ at the top of the repository).
fs::path contract_file(std::string_view name);

}  // namespace orvela::test
