#include "support/archives.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/texts.hpp"

namespace orvela::test {

void make_tracks(const fs::path& dir, int count, std::size_t size) {
  fs::create_directories(dir);
  char name[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(name, sizeof name, "%03d.mp3", i);
    write_file(dir / name, std::string(size, 'x'));
  }
}

void make_library(const fs::path& library, int per_folder, std::size_t size) {
  for (const char* r : kRenditions) make_tracks(library / r, per_folder, size);
}

ZipWriter::ZipWriter(const fs::path& path) {
  fs::create_directories(path.parent_path());
  int error = 0;
  za_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (za_ == nullptr) throw std::runtime_error("zip_open for writing failed");
}

ZipWriter::~ZipWriter() {
  if (za_ != nullptr) zip_discard(za_);
}

zip_int64_t ZipWriter::add(const std::string& name, std::string_view content, bool deflate, zip_flags_t flags) {
  // libzip owns the copy; an empty entry gets no buffer, as libzip would not free one it never reads.
  void* copy = content.empty() ? nullptr : std::malloc(content.size());
  if (copy != nullptr) std::memcpy(copy, content.data(), content.size());
  zip_source_t* src = zip_source_buffer(za_, copy, content.size(), copy != nullptr ? 1 : 0);
  const zip_int64_t index = zip_file_add(za_, name.c_str(), src, flags);
  if (index < 0) {
    zip_source_free(src);
    throw std::runtime_error("zip_file_add failed for " + name + ": " + zip_strerror(za_));
  }
  zip_set_file_compression(za_, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  return index;
}

zip_int64_t ZipWriter::add_dir(const std::string& name) {
  const zip_int64_t index = zip_dir_add(za_, name.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) throw std::runtime_error("zip_dir_add failed: " + std::string(zip_strerror(za_)));
  return index;
}

zip_int64_t ZipWriter::add_symlink(const std::string& name, const std::string& target) {
  const zip_int64_t index = add(name, target);
  zip_file_set_external_attributes(za_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  return index;
}

void ZipWriter::encrypt(zip_int64_t index) {
  if (zip_file_set_encryption(za_, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secreto") != 0) {
    throw std::runtime_error("zip_file_set_encryption failed");
  }
}

void ZipWriter::close() {
  if (zip_close(za_) != 0) throw std::runtime_error("zip_close failed: " + std::string(zip_strerror(za_)));
  za_ = nullptr;
}

fs::path write_zip(const fs::path& path, const std::vector<Entry>& entries) {
  fs::create_directories(path.parent_path());
  ZipWriter zip(path);
  for (const auto& e : entries) {
    if (!e.name.empty() && e.name.back() == '/') {
      zip.add_dir(e.name);
    } else {
      zip.add(e.name, e.content);
    }
  }
  zip.close();
  return path;
}

std::string zip_bytes(const std::vector<Entry>& entries) {
  TempDir tmp;
  return read_file(write_zip(tmp.path() / "p.zip", entries));
}

std::string pack_bytes(int tracks, std::size_t size) {
  std::vector<Entry> entries;
  for (int i = 1; i <= tracks; ++i) {
    entries.push_back({"orvela-audios/cantado/" + std::to_string(i) + ".mp3",
                       std::string(size, static_cast<char>('a' + i % 26))});
  }
  return zip_bytes(entries);
}

std::vector<std::size_t> find_all(const std::string& bytes, std::string_view needle) {
  std::vector<std::size_t> out;
  for (auto pos = bytes.find(needle); pos != std::string::npos; pos = bytes.find(needle, pos + 1)) {
    out.push_back(pos);
  }
  return out;
}

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace orvela::test
