#include "assets/packer.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <thread>

namespace orvela::assets {

namespace fs = std::filesystem;

int brotli_quality_for(const fs::path& file) {
  auto ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* packed : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".woff2", ".woff", ".mp3", ".zip"}) {
    if (ext == packed) return 1;
  }
  return 9;
}

PackedFolder pack_folder(const fs::path& root, unsigned threads, const std::vector<std::string>& skip) {
  struct Item {
    std::string key;
    fs::path file;
    Bytes packed;
    std::uint64_t raw = 0;
  };
  std::vector<Item> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto& entry = *it;
    if (it.depth() == 0 && entry.is_directory() &&
        std::find(skip.begin(), skip.end(), entry.path().filename().string()) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file()) continue;
    items.push_back({"/" + entry.path().lexically_relative(root).generic_string(), entry.path(), {}, 0});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  std::atomic<std::size_t> next{0};
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < std::max(1u, threads); ++t) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next++) < items.size();) {
          std::ifstream in(items[i].file, std::ios::binary);
          const Bytes raw((std::istreambuf_iterator<char>(in)), {});
          items[i].raw = raw.size();
          items[i].packed = brotli_compress(raw, brotli_quality_for(items[i].file));
        }
      });
    }
  }

  PackedFolder out;
  for (auto& item : items) {
    out.entries.push_back({item.key, out.blob.size(), item.packed.size(), item.raw});
    out.blob.insert(out.blob.end(), item.packed.begin(), item.packed.end());
  }
  return out;
}

}  // namespace orvela::assets
