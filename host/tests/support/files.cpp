#include "support/files.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvela::test {

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "orvela-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string rest_of(int fd) {
  std::string out;
  std::array<char, 65536> chunk{};
  for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
    out.append(chunk.data(), static_cast<std::size_t>(n));
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root, ec))) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    out.insert(fs::relative(it->path(), root).string());
  }
  return out;
}

FlippingName::FlippingName(fs::path path, std::string_view bytes) : path_(std::move(path)) {
  // Two spare names beside the target; each flip links one of them and renames the link over
  // the target, so both inodes live on and the target is never missing.
  const fs::path file = path_.string() + ".flip-file";
  const fs::path fifo = path_.string() + ".flip-fifo";
  write_file(file, bytes);
  fs::remove(fifo);
  if (::mkfifo(fifo.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  thread_ = std::thread([this, file, fifo] {
    const fs::path link = path_.string() + ".flip-link";
    for (unsigned long i = 0; !stop_; ++i) {
      ::unlink(link.c_str());
      if (::link((i % 2 ? fifo : file).c_str(), link.c_str()) == 0 && ::rename(link.c_str(), path_.c_str()) == 0) {
        ++flips_;
      }
    }
    ::unlink(link.c_str());
  });
}

FlippingName::~FlippingName() {
  stop_ = true;
  thread_.join();
  // Leaves the regular file in place.
  std::error_code ec;
  fs::rename(path_.string() + ".flip-file", path_, ec);
  fs::remove(path_.string() + ".flip-fifo", ec);
}

fs::path contract_file(std::string_view name) { return fs::path(ORVELA_CONTRACT_DIR) / name; }

}  // namespace orvela::test
