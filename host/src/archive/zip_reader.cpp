#include "archive/zip_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace orvela::archive {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kInputBuffer = 8192;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kAesMethod = 99;
constexpr std::uint16_t kEncryptedBits = 0x0001 | 0x0040;  // traditional and strong encryption
constexpr unsigned kUnixMadeBy = 3;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

// Reads `size` bytes at `offset`: the byte count read (short only at the end of the file), or
// the system's text.
std::expected<std::size_t, std::string> read_at(int fd, std::uint64_t offset, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::system_category().message(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

constexpr std::string_view kTruncated = "los datos comprimidos de la entrada están incompletos";

// Code page 437 from 0x80 on; below that it is ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

struct EntryReader::State {
  int fd = -1;
  std::uint64_t next = 0;  // where the next compressed byte is
  std::uint64_t left = 0;  // compressed bytes not read yet
  std::uint64_t declared = 0;
  std::uint32_t expected_crc = 0;
  std::uint64_t produced = 0;
  uLong crc = 0;
  bool deflated = false;
  bool stream_end = false;
  bool done = false;
  z_stream z{};
  bool z_ready = false;
  std::array<unsigned char, kInputBuffer> input{};

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  State(State&&) = delete;
  State& operator=(State&&) = delete;
  ~State() {
    if (z_ready) inflateEnd(&z);
  }

  void count(const char* data, std::size_t n) {
    produced += n;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), n);
  }

  // The end of the data: it must be what the directory declares.
  std::expected<std::size_t, std::string> finish() {
    done = true;
    if (produced != declared) {
      return fail(std::string("la entrada descomprime ") + (produced < declared ? "menos" : "mas") + " datos de los " +
                  std::to_string(declared) + " bytes que declara");
    }
    if (crc != expected_crc) return fail("la suma CRC-32 de la entrada no coincide con sus datos");
    return 0;
  }

  std::expected<std::size_t, std::string> read_stored(std::span<char> out) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left));
    if (want == 0) return finish();
    auto got = read_at(fd, next, reinterpret_cast<unsigned char*>(out.data()), want);
    if (!got) return got;
    if (*got == 0) return fail(std::string(kTruncated));
    next += *got;
    left -= *got;
    count(out.data(), *got);
    return *got;
  }

  std::expected<std::size_t, std::string> read_deflated(std::span<char> out) {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT32_MAX));
    const uInt room = z.avail_out;
    while (z.avail_out > 0 && !stream_end) {
      if (z.avail_in == 0) {
        if (left == 0) return fail(std::string(kTruncated));
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), left));
        auto got = read_at(fd, next, input.data(), want);
        if (!got) return got;
        if (*got == 0) return fail(std::string(kTruncated));
        next += *got;
        left -= *got;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(*got);
      }
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        stream_end = true;
      } else if (result != Z_OK) {
        return fail("los datos comprimidos de la entrada están dañados");
      }
    }
    const std::size_t n = room - z.avail_out;
    if (n == 0) return finish();
    count(out.data(), n);
    return n;
  }
};

EntryReader::EntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

std::expected<std::size_t, std::string> EntryReader::read(std::span<char> out) {
  State& s = *state_;
  if (s.done || out.empty()) return 0;
  return s.deflated ? s.read_deflated(out) : s.read_stored(out);
}

std::expected<EntryReader, std::string> open_entry(int fd, const ZipLayout& layout, std::size_t index) {
  const RawEntry& e = layout.entries.at(index);
  if ((e.flags & kEncryptedBits) != 0 || e.method == kAesMethod) return fail("la entrada está cifrada");
  if (e.method != kStored && e.method != kDeflated) {
    return fail("la entrada usa el método de compresión " + std::to_string(e.method) + ", que no se puede leer");
  }
  std::array<unsigned char, kLocalHeader> header{};
  const std::uint64_t begin = layout.prefix + e.local_offset;
  auto got = read_at(fd, begin, header.data(), header.size());
  if (!got) return std::unexpected(std::move(got.error()));
  // The local header repeats the flags and the method; one that says otherwise is not the
  // entry's own.
  if (*got != header.size() || le32(header.data()) != kLocalSig || le16(&header[8]) != e.method ||
      ((le16(&header[6]) ^ e.flags) & kEncryptedBits) != 0) {
    return fail("la cabecera local de la entrada está dañada");
  }
  auto state = std::make_unique<EntryReader::State>();
  state->fd = fd;
  state->next = begin + kLocalHeader + le16(&header[26]) + le16(&header[28]);
  state->left = e.compressed;
  state->declared = e.size;
  state->expected_crc = e.crc32;
  state->crc = crc32_z(0, nullptr, 0);
  state->deflated = e.method == kDeflated;
  if (state->deflated) {
    // Raw deflate: the archive carries no zlib header around the data.
    if (inflateInit2(&state->z, -MAX_WBITS) != Z_OK) return fail("no se pudo preparar la descompresión");
    state->z_ready = true;
  }
  return EntryReader(std::move(state));
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    append_utf8(out, byte < 0x80 ? static_cast<char16_t>(byte) : kCp437High.at(byte - 0x80));
  }
  return out;
}

std::optional<std::size_t> find_entry(const ZipLayout& layout, std::string_view name) {
  const auto latin1 = [](std::string_view bytes) {
    std::string out;
    for (const char c : bytes) append_utf8(out, static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
  };
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const RawEntry& e = layout.entries[i];
    if (e.name == name) return i;
    if (!e.utf8_flag && (cp437_to_utf8(e.name) == name || latin1(e.name) == name)) return i;
  }
  return std::nullopt;
}

bool is_symlink(const RawEntry& entry) {
  return (entry.made_by >> 8) == kUnixMadeBy && ((entry.external_attributes >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace orvela::archive
