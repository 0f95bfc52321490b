#include "archive/zip_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace orvela::archive {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kUtf8Names = 0x0800;
// Unix, format version 6.3: external attributes carry the mode.
constexpr std::uint16_t kMadeBy = (3 << 8) | 63;
constexpr std::uint16_t kNeedsZip64 = 45;
constexpr std::uint16_t kNeedsDeflate = 20;
constexpr std::uint16_t kNeedsStored = 10;
constexpr std::uint32_t kFileMode = S_IFREG | 0644;
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
constexpr std::uint16_t kMarker16 = 0xFFFF;
constexpr std::size_t kFlushAt = std::size_t{1} << 16;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 18;

void le16(std::string& out, std::uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& out, std::uint64_t v) {
  le16(out, v & 0xFFFF);
  le16(out, (v >> 16) & 0xFFFF);
}
void le64(std::string& out, std::uint64_t v) {
  le32(out, v & 0xFFFFFFFF);
  le32(out, v >> 32);
}

std::unexpected<std::string> system_failure(int errnum) {
  return std::unexpected(std::system_category().message(errnum));
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Raw deflate (the archive carries no zlib header), or nothing when it does not save a byte.
std::optional<std::string> deflated(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END || out.size() >= bytes.size()) return std::nullopt;
  return out;
}

std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace

ZipWriter::ZipWriter(int fd, std::time_t when, Zip64Limits limits) : fd_(fd), limits_(limits) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  position_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
  std::tm local{};
  if (localtime_r(&when, &local) != nullptr && local.tm_year >= 80) {
    dos_time_ = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    dos_date_ = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  } else {
    dos_date_ = 1 << 5 | 1;  // 1980-01-01, the earliest the format can say
  }
}

std::expected<void, std::string> ZipWriter::put(std::string_view bytes) {
  pending_ += bytes;
  position_ += bytes.size();
  if (pending_.size() >= kFlushAt) return flush();
  return {};
}

std::expected<void, std::string> ZipWriter::flush() {
  if (!write_all(fd_, pending_.data(), pending_.size())) {
    failed_ = true;
    return system_failure(errno);
  }
  pending_.clear();
  return {};
}

std::expected<void, std::string> ZipWriter::local_header(const Entry& e) {
  if (failed_) return std::unexpected("el archivo ZIP quedó incompleto");
  if (e.name.size() > kMarker16) return std::unexpected("el nombre «" + e.name + "» es demasiado largo");
  const bool big = e.size >= limits_.field || e.compressed >= limits_.field;
  std::string h;
  le32(h, kLocalSig);
  le16(h, big || e.offset >= limits_.field ? kNeedsZip64 : e.method == kDeflated ? kNeedsDeflate : kNeedsStored);
  le16(h, kUtf8Names);
  le16(h, e.method);
  le16(h, dos_time_);
  le16(h, dos_date_);
  le32(h, e.crc);
  le32(h, big ? kMarker32 : e.compressed);
  le32(h, big ? kMarker32 : e.size);
  le16(h, e.name.size());
  le16(h, big ? 20 : 0);
  h += e.name;
  if (big) {
    // The local record carries both sizes once either needs it.
    le16(h, kZip64Extra);
    le16(h, 16);
    le64(h, e.size);
    le64(h, e.compressed);
  }
  return put(h);
}

std::expected<void, std::string> ZipWriter::add(std::string_view name, std::string_view bytes, bool deflate) {
  Entry e{std::string(name), kStored, crc_of(bytes), bytes.size(), bytes.size(), position_};
  std::optional<std::string> packed = deflate ? deflated(bytes) : std::nullopt;
  if (packed) {
    e.method = kDeflated;
    e.compressed = packed->size();
  }
  if (auto written = local_header(e); !written) return written;
  if (auto written = put(packed ? std::string_view(*packed) : bytes); !written) return written;
  entries_.push_back(std::move(e));
  return {};
}

std::expected<void, std::string> ZipWriter::add_file(std::string_view name, int source, std::uint64_t size) {
  // The CRC-32 is known once the data is written; the header gets it then.
  Entry e{std::string(name), kStored, 0, size, size, position_};
  if (auto written = local_header(e); !written) return written;
  if (auto written = flush(); !written) return written;
  std::string buffer(kCopyBuffer, '\0');
  uLong crc = crc32_z(0, nullptr, 0);
  for (std::uint64_t left = size; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    const ssize_t n = ::read(source, buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      if (n == 0) return std::unexpected("«" + e.name + "» se acortó mientras se escribía");
      return std::unexpected("no se pudo leer «" + e.name + "»: " + std::system_category().message(errno));
    }
    const auto got = static_cast<std::size_t>(n);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), got);
    if (!write_all(fd_, buffer.data(), got)) {
      failed_ = true;
      return system_failure(errno);
    }
    position_ += got;
    left -= got;
  }
  e.crc = static_cast<std::uint32_t>(crc);
  std::string field;
  le32(field, e.crc);
  if (::pwrite(fd_, field.data(), field.size(), static_cast<off_t>(e.offset + 14)) != 4) {
    failed_ = true;
    return system_failure(errno);
  }
  entries_.push_back(std::move(e));
  return {};
}

std::expected<void, std::string> ZipWriter::central_directory() {
  for (const Entry& e : entries_) {
    const bool big = e.size >= limits_.field || e.compressed >= limits_.field;
    const bool far = e.offset >= limits_.field;
    std::string extra;
    if (big || far) {
      // Only the fields that hold the marker, in the format's order.
      le16(extra, kZip64Extra);
      le16(extra, (big ? 16 : 0) + (far ? 8 : 0));
      if (big) {
        le64(extra, e.size);
        le64(extra, e.compressed);
      }
      if (far) le64(extra, e.offset);
    }
    std::string r;
    le32(r, kCentralSig);
    le16(r, kMadeBy);
    le16(r, big || far ? kNeedsZip64 : e.method == kDeflated ? kNeedsDeflate : kNeedsStored);
    le16(r, kUtf8Names);
    le16(r, e.method);
    le16(r, dos_time_);
    le16(r, dos_date_);
    le32(r, e.crc);
    le32(r, big ? kMarker32 : e.compressed);
    le32(r, big ? kMarker32 : e.size);
    le16(r, e.name.size());
    le16(r, extra.size());
    le16(r, 0);  // comment
    le16(r, 0);  // disk
    le16(r, 0);  // internal attributes
    le32(r, std::uint64_t{kFileMode} << 16);
    le32(r, far ? kMarker32 : e.offset);
    r += e.name;
    r += extra;
    if (auto written = put(r); !written) return written;
  }
  return {};
}

std::expected<void, std::string> ZipWriter::finish() {
  if (failed_) return std::unexpected("el archivo ZIP quedó incompleto");
  const std::uint64_t start = position_;
  if (auto written = central_directory(); !written) return written;
  const std::uint64_t size = position_ - start;
  const std::uint64_t count = entries_.size();
  const bool many = count >= limits_.count;
  const bool far = start >= limits_.field || size >= limits_.field;
  std::string end;
  if (many || far) {
    const std::uint64_t at = position_;
    le32(end, kEnd64Sig);
    le64(end, 44);  // the rest of this record
    le16(end, kMadeBy);
    le16(end, kNeedsZip64);
    le32(end, 0);  // this disk
    le32(end, 0);  // the directory's disk
    le64(end, count);
    le64(end, count);
    le64(end, size);
    le64(end, start);
    le32(end, kLocator64Sig);
    le32(end, 0);
    le64(end, at);
    le32(end, 1);  // disks
  }
  le32(end, kEndSig);
  le16(end, 0);
  le16(end, 0);
  le16(end, many ? kMarker16 : count);
  le16(end, many ? kMarker16 : count);
  le32(end, far ? kMarker32 : size);
  le32(end, far ? kMarker32 : start);
  le16(end, 0);  // comment
  if (auto written = put(end); !written) return written;
  return flush();
}

}  // namespace orvela::archive
