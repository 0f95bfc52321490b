// The archive writer against four readers: ours, libzip, Python's zipfile and unzip -t. Every
// entry reads back byte for byte under its UTF-8 name with the language-encoding flag, its
// CRC-32 right in the directory and in its local header; text is deflated when that is smaller;
// sizes, offsets and counts past the classic fields get ZIP64 records (at lowered limits, and at
// the real ones through a sparse file and 65,535 entries).

#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <ostream>
#include <random>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/zip_layout.hpp"
#include "archive/zip_reader.hpp"
#include "archive/zip_writer.hpp"
#include "base/handle.hpp"
#include "support/archives.hpp"

namespace ar = orvela::archive;
using namespace orvela::test;
using orvela::Fd;

namespace {

enum class Kind { text, packed_text, file };

struct Item {
  std::string name;
  std::string bytes;
  Kind kind = Kind::packed_text;
};

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Lines that deflate to a fraction of their size.
std::string verses(std::size_t size) {
  std::string out;
  for (int k = 0; out.size() < size; ++k) out += "Santo, santo, santo; verso " + std::to_string(k % 13) + "\n";
  out.resize(size);
  return out;
}

std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}
const std::time_t kWhen = local_time(2024, 3, 5, 10, 20, 30);

std::uint32_t crc_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Writes `items` from `start` on (the bytes before are a hole); the writer's failure or nothing.
std::string write_archive(const fs::path& zip, const std::vector<Item>& items, ar::Zip64Limits limits = {},
                          std::uint64_t start = 0) {
  const Fd fd(::open(zip.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd || ::lseek(fd.get(), static_cast<off_t>(start), SEEK_SET) < 0) return "cannot open the archive";
  ar::ZipWriter writer(fd.get(), kWhen, limits);
  const fs::path source = zip.parent_path() / "source";
  for (const Item& item : items) {
    std::expected<void, std::string> added;
    if (item.kind == Kind::file) {
      write_file(source, item.bytes);
      const Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
      added = writer.add_file(item.name, in.get(), item.bytes.size());
    } else {
      added = writer.add(item.name, item.bytes, item.kind == Kind::packed_text);
    }
    if (!added) return added.error();
  }
  auto finished = writer.finish();
  return finished ? "" : finished.error();
}

struct Command {
  int status;
  std::string output;
};
Command run(const std::string& command) {
  Command c{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return c;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) c.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// One line per entry as the check below prints it: name, UTF-8 flag, method, size, CRC-32, date.
std::string entry_line(const std::string& name, int method, const std::string& bytes) {
  std::array<char, 64> tail{};
  std::snprintf(tail.data(), tail.size(), "\t2048\t%d\t%zu\t%08x\t2024-03-05 10:20:30", method, bytes.size(),
                crc_of(bytes));
  return name + tail.data();
}

constexpr const char* kPythonCheck = R"(import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    print("testzip", z.testzip())
    for i in z.infolist():
        data = z.read(i)
        print("%s\t%d\t%d\t%d\t%08x\t%04d-%02d-%02d %02d:%02d:%02d" % ((i.filename, i.flag_bits & 0x800,
              i.compress_type, len(data), zlib.crc32(data)) + i.date_time))
)";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

bool holds_zip64_end(const fs::path& zip) {
  // The records sit at the end; the bytes of the last megabyte are enough to look at.
  const Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  const off_t from = size > (1 << 20) ? size - (1 << 20) : 0;
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  if (::pread(fd.get(), tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size())) return false;
  return tail.find("PK\x06\x06") != std::string::npos && tail.find("PK\x06\x07") != std::string::npos;
}

struct ArchiveCase {
  const char* label;
  std::function<std::vector<Item>()> items;
  ar::Zip64Limits limits;
  std::uint64_t start = 0;  // a hole before the archive's first byte
  bool zip64_end = false;
  friend void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.label; }
};
class ZipWriterArchive : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipWriterArchive, ReadsBackTheSameInEveryReader) {
  TempDir dir;
  const fs::path zip = dir.path() / "cantos.zip";
  const std::vector<Item> items = GetParam().items();
  ASSERT_EQ(write_archive(zip, items, GetParam().limits, GetParam().start), "");
  EXPECT_EQ(holds_zip64_end(zip), GetParam().zip64_end);

  // Ours: names, flag and method, the local header agreeing with the directory, the bytes.
  const Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  auto layout = ar::scan_zip_layout(fd.get());
  ASSERT_TRUE(layout) << layout.error().reason;
  ASSERT_EQ(layout->entries.size(), items.size());
  std::vector<std::string> expected{"testzip None"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ar::RawEntry& e = layout->entries[i];
    const Item& item = items[i];
    EXPECT_EQ(e.name, item.name);
    EXPECT_TRUE(e.utf8_flag) << item.name;
    EXPECT_GE(e.local_offset, GetParam().start);
    expected.push_back(entry_line(item.name, e.method, item.bytes));
    std::string local(30, '\0');
    ASSERT_EQ(::pread(fd.get(), local.data(), 30, static_cast<off_t>(e.local_offset)), 30);
    EXPECT_EQ(get_le32(local, 14), e.crc32) << item.name << ": the local header's CRC-32";
    EXPECT_EQ(get_le32(local, 6) & 0xFFFF, e.flags) << item.name;
    auto reader = ar::open_entry(fd.get(), *layout, i);
    ASSERT_TRUE(reader) << reader.error();
    std::string bytes;
    std::string buffer(1 << 16, '\0');
    for (;;) {
      auto n = reader->read(buffer);
      ASSERT_TRUE(n) << item.name << ": " << n.error();
      if (*n == 0) break;
      bytes.append(buffer, 0, *n);
    }
    EXPECT_EQ(bytes, item.bytes) << item.name;
  }

  // libzip, checking that every local header agrees with the directory.
  int error = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr) << "libzip error " << error;
  EXPECT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(items.size()));
  for (std::size_t i = 0; i < items.size() && i < 2000; ++i) {
    EXPECT_STREQ(zip_get_name(za, i, ZIP_FL_ENC_RAW), items[i].name.c_str());
    zip_file_t* file = zip_fopen_index(za, i, 0);
    ASSERT_NE(file, nullptr) << zip_strerror(za);
    std::string bytes(items[i].bytes.size() + 1, '\0');
    const zip_int64_t n = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    EXPECT_EQ(bytes.substr(0, n < 0 ? 0 : static_cast<std::size_t>(n)), items[i].bytes) << items[i].name;
  }
  zip_discard(za);

  // Python's zipfile: every CRC-32, the names as text, the flag, the method and the date.
  const fs::path script = dir.path() / "check.py";
  write_file(script, kPythonCheck);
  const Command python = run("PYTHONIOENCODING=utf-8 python3 " + script.string() + " " + zip.string());
  ASSERT_EQ(python.status, 0) << python.output;
  EXPECT_EQ(lines_of(python.output), expected);

  // Info-ZIP's unzip tests every entry.
  const Command unzip = run("LC_ALL=C.UTF-8 unzip -tq " + zip.string());
  if (items.empty()) {
    EXPECT_NE(unzip.output.find("zipfile is empty"), std::string::npos) << unzip.output;
  } else {
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
  }
}

std::vector<Item> numbered(std::size_t count) {
  std::vector<Item> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back({"canto-" + std::to_string(i) + ".cho", "v", Kind::text});
  return items;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZipWriterArchive,
    ::testing::Values(
        ArchiveCase{"texts_and_a_recording",
                    [] {
                      return std::vector<Item>{{"Santo.xml", verses(20'000)},
                                               {"Santo.srt", "1\n"},  // too short to gain from deflate: stored
                                               {"Santo.ogg", "OggS" + noise(70'000, 1), Kind::file},
                                               {"Canción del ñandú, ¿sí?.cho", verses(3'000)},
                                               {"Himno \xF0\x9F\x8E\xB5 Ω.txt", noise(5'000, 2)},  // noise stays stored
                                               {"Coro.lrc", verses(900), Kind::text}};
                    },
                    {}},
        ArchiveCase{"no_entries", [] { return std::vector<Item>{}; }, {}},
        ArchiveCase{"empty_entries",
                    [] {
                      return std::vector<Item>{{"vacío.txt", ""}, {"vacía.ogg", "", Kind::file}};
                    },
                    {}},
        // At limits lowered to a few kilobytes: an entry larger than a field holds, entries and a
        // directory past the offset a field holds, more entries than the count holds.
        ArchiveCase{"zip64_sizes_offsets_and_count",
                    [] {
                      return std::vector<Item>{{"a.cho", verses(500)},
                                               {"grande.ogg", "OggS" + noise(6'000, 3), Kind::file},
                                               {"b.cho", verses(5'000)},
                                               {"c.ogg", "OggS" + noise(100, 4), Kind::file}};
                    },
                    {4'000, 3},
                    0,
                    true},
        ArchiveCase{"zip64_count_only", [] { return numbered(2); }, {ar::Zip64Limits{}.field, 2}, 0, true},
        ArchiveCase{"classic_below_the_count", [] { return numbered(2); }, {ar::Zip64Limits{}.field, 3}, 0, false},
        ArchiveCase{"zip64_past_4_gib", [] { return numbered(3); }, {}, 4 * kGiB + 7, true},
        ArchiveCase{"classic_just_under_4_gib", [] { return numbered(1); }, {}, 4 * kGiB - 200, false},
        // The entry's offset still fits the classic field, the directory's does not.
        ArchiveCase{"directory_past_4_gib", [] { return numbered(1); }, {}, 4 * kGiB - 20, true},
        ArchiveCase{"entry_at_the_marker_offset", [] { return numbered(1); }, {}, 0xFFFFFFFF, true},
        ArchiveCase{"zip64_65535_entries", [] { return numbered(65'535); }, {}, 0, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipWriter, DeflatesTextOnlyWhenItShrinks) {
  TempDir dir;
  const fs::path zip = dir.path() / "m.zip";
  ASSERT_EQ(write_archive(zip, {{"verso.txt", verses(10'000)},
                                {"ruido.txt", noise(10'000, 5)},
                                {"sin.txt", verses(10'000), Kind::text},
                                {"grabacion.ogg", verses(10'000), Kind::file}}),
            "");
  const Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  auto layout = ar::scan_zip_layout(fd.get());
  ASSERT_TRUE(layout);
  const auto& e = layout->entries;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].method, 8);
  EXPECT_LT(e[0].compressed, 2'000u);
  EXPECT_EQ(e[1].method, 0);
  EXPECT_EQ(e[2].method, 0);
  EXPECT_EQ(e[3].method, 0);
  EXPECT_EQ(e[3].compressed, 10'000u);
}

struct FailCase {
  const char* label;
  std::function<std::expected<void, std::string>(const fs::path& dir)> write;
  std::string expected;
  friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.label; }
};
class ZipWriterFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ZipWriterFails, WithTheReasonAndForGood) {
  TempDir dir;
  auto result = GetParam().write(dir.path());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().expected);
}

// Adds a stored file of `bytes` declared as `declared` bytes to an archive in `dir`, then what
// finishing it says.
std::expected<void, std::string> short_source(const fs::path& dir, const std::string& bytes, std::uint64_t declared) {
  write_file(dir / "a.ogg", bytes);
  const Fd out(::open((dir / "x.zip").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  const Fd in(::open((dir / "a.ogg").c_str(), O_RDONLY | O_CLOEXEC));
  ar::ZipWriter writer(out.get());
  auto added = writer.add_file("a.ogg", in.get(), declared);
  if (added) return added;
  auto finished = writer.finish();
  EXPECT_EQ(finished, std::unexpected(std::string("el archivo ZIP quedó incompleto")));
  return added;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZipWriterFails,
    ::testing::Values(FailCase{"disk_full",
                               [](const fs::path&) {
                                 const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
                                 ar::ZipWriter writer(full.get());
                                 if (auto added = writer.add("a.txt", "a", true); !added) return added;
                                 return writer.finish();
                               },
                               "No space left on device"},
                      FailCase{"disk_full_at_a_file",
                               [](const fs::path& dir) {
                                 write_file(dir / "a.ogg", noise(300'000, 6));
                                 const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
                                 const Fd in(::open((dir / "a.ogg").c_str(), O_RDONLY | O_CLOEXEC));
                                 ar::ZipWriter writer(full.get());
                                 return writer.add_file("a.ogg", in.get(), 300'000);
                               },
                               "No space left on device"},
                      FailCase{"file_shorter_than_its_size",
                               [](const fs::path& dir) { return short_source(dir, "OggS", 10); },
                               "«a.ogg» se acortó mientras se escribía"},
                      FailCase{"file_unreadable",
                               [](const fs::path& dir) {
                                 const Fd out(::open((dir / "x.zip").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
                                 const Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                                 ar::ZipWriter writer(out.get());
                                 return writer.add_file("a.ogg", folder.get(), 10);
                               },
                               "no se pudo leer «a.ogg»: Is a directory"},
                      FailCase{"name_longer_than_the_field",
                               [](const fs::path& dir) {
                                 const Fd out(::open((dir / "x.zip").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
                                 ar::ZipWriter writer(out.get());
                                 return writer.add(std::string(70'000, 'n'), "a", false);
                               },
                               "el nombre «" + std::string(70'000, 'n') + "» es demasiado largo"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
