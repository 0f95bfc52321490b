// Passage reads from a copy of the real RV1909 module. The first byte chooses what is hostile:
//   below 0x80  the rest is the reference, read from the intact module;
//   0x80 and up the rest patches one of the New Testament's files (which one, and where, from the
//               next bytes), then fixed passages are read from the damaged module.
// Either way a read gives plain verses or one Spanish text, never a crash, and never takes long
// (libFuzzer's -timeout catches a stall).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/text.hpp"
#include "bible/library.hpp"
#include "support/bibles.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
namespace b = orvela::bible;
namespace t = orvela::test;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Copy {
  fs::path root;
  fs::path data;
};

const Copy& module_copy() {
  static const Copy copy = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path root = base / ("orvela-fuzz-bible-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data = t::install_rv1909_copy(root, "spaFuzz");
    std::atexit([] { fs::remove_all(module_copy().root); });
    return Copy{root, data};
  }();
  return copy;
}

b::Library& intact() {
  static b::Library library({module_copy().root});
  return library;
}

void check_read(const std::expected<b::Passage, b::Failure>& read) {
  if (!read) {
    const std::string text = b::text_of(read.error());
    check(!text.empty() && orvela::is_valid_utf8(text));
    return;
  }
  for (const auto& v : read->verses) {
    check(!v.text.empty() && orvela::is_valid_utf8(v.text));
    check(v.text.find('<') == std::string::npos);
  }
}

constexpr std::array<const char*, 3> kFiles = {"nt.bzs", "nt.bzv", "nt.bzz"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] < 0x80) {
    check_read(intact().read_passage("spaFuzz", rest));
    return 0;
  }
  if (rest.size() < 4) return 0;
  const fs::path file = module_copy().data / kFiles[static_cast<unsigned char>(rest[0]) % kFiles.size()];
  const std::string original = t::read_file(file);
  std::string patched = original;
  const std::size_t at =
      (static_cast<std::size_t>(static_cast<unsigned char>(rest[1])) << 16 |
       static_cast<std::size_t>(static_cast<unsigned char>(rest[2])) << 8 | static_cast<unsigned char>(rest[3])) %
      (original.size() + 1);
  const std::string_view patch = rest.substr(4);
  // The top bit of the choice byte cuts the file after the patch instead of overwriting in place.
  if ((static_cast<unsigned char>(rest[0]) & 0x80) != 0) patched.resize(at);
  patched.replace(std::min(at, patched.size()), patch.size(), patch);
  t::write_file(file, patched);
  {
    b::Library damaged({module_copy().root});
    for (const char* reference : {"John.3.16", "Matt.1.1-Matt.1.3", "Rev.22.21", "Gen.1.1"}) {
      check_read(damaged.read_passage("spaFuzz", reference));
    }
    (void)damaged.list_bibles();
  }
  t::write_file(file, original);
  return 0;
}
