#pragma once
// Libraries and archives built by the tests: tracks on disk, ZIP files written with libzip, and
// byte patching of written archives.

#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.hpp"

namespace orvela::test {

// `count` tracks "NNN.mp3" of `size` bytes in `dir`.
void make_tracks(const fs::path& dir, int count, std::size_t size = 3);
// The same in each of the three rendition folders of `library`.
void make_library(const fs::path& library, int per_folder, std::size_t size = 3);

// Writes archives with libzip.
class ZipWriter {
 public:
  explicit ZipWriter(const fs::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // flags: ZIP_FL_ENC_CP437 stores the name's bytes without the UTF-8 flag.
  zip_int64_t add(const std::string& name, std::string_view content, bool deflate = false,
                  zip_flags_t flags = ZIP_FL_ENC_GUESS);
  zip_int64_t add_dir(const std::string& name);
  // A Unix symbolic link entry whose content is the link target.
  zip_int64_t add_symlink(const std::string& name, const std::string& target);
  void encrypt(zip_int64_t index);
  void close();

 private:
  zip_t* za_ = nullptr;
};

struct Entry {
  std::string name;
  std::string content;
};

// An archive of `entries` (a name ending in "/" is a folder entry); returns `path`.
fs::path write_zip(const fs::path& path, const std::vector<Entry>& entries);
// The bytes of such an archive, for a server to send or a test to patch.
std::string zip_bytes(const std::vector<Entry>& entries);
// The bytes of a pack of `tracks` sung tracks "orvela-audios/cantado/N.mp3" (N from 1) of `size`
// bytes each, each track of another letter.
std::string pack_bytes(int tracks, std::size_t size);

// Every offset of `needle` in the file's bytes.
std::vector<std::size_t> find_all(const std::string& bytes, std::string_view needle);
void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t get_le32(const std::string& bytes, std::size_t at);

}  // namespace orvela::test
