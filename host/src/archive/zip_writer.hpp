#pragma once
// Writing a ZIP archive onto a file open for writing. Names are stored as UTF-8 with the format's
// language-encoding flag; text is deflated (zlib) when that makes it smaller, files are stored as
// they are. Sizes, offsets and counts that do not fit the classic fields go to ZIP64 records, so
// an archive may pass 4 GiB and 65,535 entries. A failure is for good: the file holds no usable
// archive then, and the caller removes it.

#include <cstdint>
#include <ctime>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::archive {

// From which value on a field is written as ZIP64. The format's own limits; tests lower them to
// see the records of a large archive without writing one.
struct Zip64Limits {
  std::uint64_t field = 0xFFFFFFFF;  // sizes and offsets
  std::uint64_t count = 0xFFFF;      // entries
};

class ZipWriter {
 public:
  // Writes from the descriptor's current position on; offsets count from the start of the file.
  // The descriptor must allow pwrite(2) and outlive the writer. `when` dates every entry.
  explicit ZipWriter(int fd, std::time_t when = std::time(nullptr), Zip64Limits limits = {});

  // An entry of `bytes`; deflated when `deflate` is set and that makes it smaller.
  std::expected<void, std::string> add(std::string_view name, std::string_view bytes, bool deflate);
  // An entry of the next `size` bytes read from `source`, stored.
  std::expected<void, std::string> add_file(std::string_view name, int source, std::uint64_t size);
  // The central directory and its end record; the archive is whole once this succeeds. The
  // caller syncs and closes the file.
  std::expected<void, std::string> finish();

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
  };
  // The local header of `entry`, whose sizes and method are known; its CRC-32 too unless
  // it is patched in once the data is written.
  std::expected<void, std::string> local_header(const Entry& entry);
  std::expected<void, std::string> central_directory();
  std::expected<void, std::string> put(std::string_view bytes);
  std::expected<void, std::string> flush();

  int fd_;
  Zip64Limits limits_;
  std::uint16_t dos_time_ = 0;
  std::uint16_t dos_date_ = 0;
  std::uint64_t position_ = 0;  // of the next byte given to put()
  std::string pending_;         // given to put() and not written yet
  std::vector<Entry> entries_;
  bool failed_ = false;
};

}  // namespace orvela::archive
