#include "archive/zip_layout.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace orvela::archive {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
constexpr std::uint64_t kMaxDirectory = std::uint64_t{1} << 30;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

bool read_at(int fd, std::uint64_t offset, std::vector<unsigned char>& out, std::size_t size) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool signature_at(int fd, std::uint64_t offset, std::uint32_t sig) {
  std::vector<unsigned char> b;
  return read_at(fd, offset, b, 4) && le32(b.data()) == sig;
}

std::unexpected<LayoutFailure> broken(std::string reason) {
  return std::unexpected(LayoutFailure{true, std::move(reason)});
}

std::string entry_no(std::size_t i) {
  std::string text = "#";
  text += std::to_string(i);
  return text;
}

// The ZIP64 extended information of a central record: the 64-bit values of the fields that
// hold their all-ones marker, in the order the format lists them.
bool apply_zip64_extra(const unsigned char* extra, std::size_t len, RawEntry& e, bool need_size, bool need_compressed,
                       bool need_offset) {
  std::size_t pos = 0;
  while (pos + 4 <= len) {
    const std::uint16_t id = le16(extra + pos);
    const std::uint16_t size = le16(extra + pos + 2);
    if (pos + 4 + size > len) return false;
    if (id == 0x0001) {
      const unsigned char* field = extra + pos + 4;
      std::size_t left = size;
      for (auto [needed, slot] : {std::pair{need_size, &e.size}, std::pair{need_compressed, &e.compressed},
                                  std::pair{need_offset, &e.local_offset}}) {
        if (!needed) continue;
        if (left < 8) return false;
        *slot = le64(field);
        field += 8;
        left -= 8;
      }
      return true;
    }
    pos += 4 + size;
  }
  return !(need_size || need_compressed || need_offset);
}

}  // namespace

std::expected<ZipLayout, LayoutFailure> scan_zip_layout(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(LayoutFailure{false, "no se pudo leer el archivo"});
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < 22) return std::unexpected(LayoutFailure{false, "no es un archivo ZIP"});
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, 22 + 65535);
  const std::uint64_t tail_start = file_size - tail_size;
  std::vector<unsigned char> tail;
  if (!read_at(fd, tail_start, tail, tail_size)) {
    return std::unexpected(LayoutFailure{false, "no se pudo leer el archivo"});
  }
  // The end record whose comment reaches the end of the file; failing that, the last one whose
  // comment fits (some tools leave bytes after the archive).
  std::size_t eocd = std::string::npos;
  std::size_t loose = std::string::npos;
  for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (le32(&tail[i]) != kEndSig) continue;
    const std::size_t end = i + 22 + le16(&tail[i + 20]);
    if (end == tail.size()) {
      eocd = i;
      break;
    }
    if (end < tail.size() && loose == std::string::npos) loose = i;
  }
  if (eocd == std::string::npos) eocd = loose;
  if (eocd == std::string::npos) return std::unexpected(LayoutFailure{false, "no es un archivo ZIP"});

  const std::uint64_t eocd_abs = tail_start + eocd;
  std::uint64_t entries = le16(&tail[eocd + 10]);
  std::uint64_t cd_size = le32(&tail[eocd + 12]);
  std::uint64_t cd_offset = le32(&tail[eocd + 16]);
  std::uint64_t directory_end = eocd_abs;  // the directory must end before this
  ZipLayout layout;
  bool prefix_known = false;

  if (entries == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) {
    std::vector<unsigned char> locator;
    if (eocd_abs < 20 || !read_at(fd, eocd_abs - 20, locator, 20) || le32(locator.data()) != kLocator64Sig) {
      return broken("falta el registro final ZIP64");
    }
    const std::uint64_t declared = le64(&locator[8]);
    std::uint64_t at = declared;
    if (!signature_at(fd, at, kEnd64Sig)) {
      // Data before the archive moves the record without changing the offset it is known by.
      if (eocd_abs < 20 + 56 || !signature_at(fd, eocd_abs - 20 - 56, kEnd64Sig) || eocd_abs - 20 - 56 < declared) {
        return broken("falta el registro final ZIP64");
      }
      at = eocd_abs - 20 - 56;
    }
    std::vector<unsigned char> end64;
    if (!read_at(fd, at, end64, 56)) return broken("falta el registro final ZIP64");
    layout.prefix = at - declared;
    prefix_known = true;
    entries = le64(&end64[32]);
    cd_size = le64(&end64[40]);
    cd_offset = le64(&end64[48]);
    directory_end = at;
  }
  if (cd_size > kMaxDirectory) return broken("el directorio central es demasiado grande");
  if (cd_size > directory_end) return broken("el directorio central no cabe en el archivo");
  if (!prefix_known && entries > 0 && !signature_at(fd, cd_offset, kCentralSig)) {
    // Data before the archive: the directory sits right before the end record.
    const std::uint64_t actual = directory_end - cd_size;
    if (actual < cd_offset || !signature_at(fd, actual, kCentralSig)) {
      return broken("el directorio central no está donde el archivo indica");
    }
    layout.prefix = actual - cd_offset;
  }
  const std::uint64_t cd_start = layout.prefix + cd_offset;
  if (cd_start < cd_offset || cd_start > directory_end || directory_end - cd_start < cd_size) {
    return broken("el directorio central no cabe en el archivo");
  }

  std::vector<unsigned char> cd;
  if (!read_at(fd, cd_start, cd, static_cast<std::size_t>(cd_size))) {
    return broken("el directorio central no cabe en el archivo");
  }
  // Every record takes 46 bytes at least, so this bounds the reservation by the file itself.
  layout.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries, cd_size / 46)));
  std::size_t pos = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (pos + 46 > cd.size() || le32(&cd[pos]) != kCentralSig) {
      return broken("el directorio central tiene menos entradas de las que declara");
    }
    const unsigned char* r = &cd[pos];
    const std::size_t name_len = le16(r + 28);
    const std::size_t extra_len = le16(r + 30);
    const std::size_t record = 46 + name_len + extra_len + le16(r + 32);
    if (pos + record > cd.size()) return broken("la entrada " + entry_no(i) + " no cabe en el directorio central");
    RawEntry e;
    e.made_by = le16(r + 4);
    e.flags = le16(r + 8);
    e.utf8_flag = (e.flags & 0x0800) != 0;
    e.method = le16(r + 10);
    e.crc32 = le32(r + 16);
    e.external_attributes = le32(r + 38);
    e.compressed = le32(r + 20);
    e.size = le32(r + 24);
    e.local_offset = le32(r + 42);
    e.name.assign(reinterpret_cast<const char*>(r + 46), name_len);
    if (!apply_zip64_extra(r + 46 + name_len, extra_len, e, e.size == 0xFFFFFFFF, e.compressed == 0xFFFFFFFF,
                           e.local_offset == 0xFFFFFFFF)) {
      return broken("la entrada " + entry_no(i) + " tiene datos ZIP64 ilegibles");
    }
    layout.entries.push_back(std::move(e));
    pos += record;
  }

  // Each entry's bytes, from its local header to the end of its data, must lie before the
  // directory and belong to it alone.
  struct Span {
    std::uint64_t begin, end;
    std::size_t index;
  };
  std::vector<Span> spans;
  spans.reserve(layout.entries.size());
  std::vector<unsigned char> header;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const RawEntry& e = layout.entries[i];
    const std::uint64_t begin = layout.prefix + e.local_offset;
    if (begin < e.local_offset || begin > cd_start || cd_start - begin < 30) {
      return broken("la entrada " + entry_no(i) + " queda fuera del archivo");
    }
    std::uint64_t data = begin + 30;
    if (read_at(fd, begin, header, 30) && le32(header.data()) == kLocalSig) {
      data += le16(&header[26]) + std::uint64_t{le16(&header[28])};
    }
    // A damaged local header is left to the reader, which refuses to open that entry.
    if (data > cd_start || cd_start - data < e.compressed) {
      return broken("la entrada " + entry_no(i) + " queda fuera del archivo");
    }
    spans.push_back({begin, data + e.compressed, i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return std::tie(a.begin, a.index) < std::tie(b.begin, b.index); });
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].begin < spans[k - 1].end) {
      const auto [a, b] = std::minmax(spans[k - 1].index, spans[k].index);
      return broken("las entradas " + entry_no(a) + " y " + entry_no(b) + " se solapan");
    }
  }
  return layout;
}

}  // namespace orvela::archive
