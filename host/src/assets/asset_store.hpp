#pragma once
// The UI files embedded in the executable: each file Brotli-compressed on its own, found by its
// exact key ("/index.html", "/online/12/_payload.json") through a sorted index.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::assets {

struct IndexEntry {
  std::string_view key;
  std::uint64_t offset;
  std::uint64_t length;
};

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

class AssetStore {
 public:
  // `index` must be sorted by key; both spans must outlive the store.
  AssetStore(std::span<const IndexEntry> index, std::span<const std::uint8_t> blob);

  // A store that owns its data, compressing each file now (tests, tools; defined with the packer).
  static AssetStore from_files(const std::map<std::string, Bytes>& files, int quality = 5);

  // Decompressed bytes of the entry; nothing when absent or when its data is damaged.
  std::optional<Bytes> get(std::string_view key) const;

  // The same bytes, shared: the most recently served files stay decompressed (up to
  // kCacheBudget bytes in all), so a page asking again for the catalogue or a script costs no
  // decompression and no copy. Null when absent or damaged. Safe from any thread.
  SharedBytes get_shared(std::string_view key) const;

  static constexpr std::size_t kCacheBudget = 4u << 20;

 private:
  struct Owned;
  struct Cache;
  const IndexEntry* find(std::string_view key) const;
  std::span<const IndexEntry> index_;
  std::span<const std::uint8_t> blob_;
  std::shared_ptr<Owned> owned_;
  std::shared_ptr<Cache> cache_;
};

std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace orvela::assets
