#include "assets/asset_store.hpp"

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>

#include <brotli/decode.h>

#include "base/handle.hpp"

namespace orvela::assets {

// Least recently used first out, by entry position in the index.
struct AssetStore::Cache {
  std::mutex mutex;
  std::list<std::pair<std::size_t, SharedBytes>> recent;  // front: the last one served
  std::unordered_map<std::size_t, decltype(recent)::iterator> where;
  std::size_t bytes = 0;
};

AssetStore::AssetStore(std::span<const IndexEntry> index, std::span<const std::uint8_t> blob)
    : index_(index), blob_(blob), cache_(std::make_shared<Cache>()) {}

const IndexEntry* AssetStore::find(std::string_view key) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), key,
                                   [](const IndexEntry& e, std::string_view k) { return e.key < k; });
  if (it == index_.end() || it->key != key) return nullptr;
  if (it->offset > blob_.size() || it->length > blob_.size() - it->offset) return nullptr;
  return &*it;
}

std::optional<Bytes> AssetStore::get(std::string_view key) const {
  const IndexEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return brotli_decompress(blob_.subspan(entry->offset, entry->length));
}

SharedBytes AssetStore::get_shared(std::string_view key) const {
  const IndexEntry* entry = find(key);
  if (!entry) return nullptr;
  const auto slot = static_cast<std::size_t>(entry - index_.data());
  Cache& cache = *cache_;
  {
    const std::lock_guard lock(cache.mutex);
    if (const auto hit = cache.where.find(slot); hit != cache.where.end()) {
      cache.recent.splice(cache.recent.begin(), cache.recent, hit->second);
      return hit->second->second;
    }
  }
  // Decompressed outside the lock: two threads may both do it once, and one copy is kept.
  auto data = brotli_decompress(blob_.subspan(entry->offset, entry->length));
  if (!data) return nullptr;
  auto shared = std::make_shared<const Bytes>(std::move(*data));
  // A file bigger than half the budget would push out everything else for one request.
  if (shared->size() > kCacheBudget / 2) return shared;
  const std::lock_guard lock(cache.mutex);
  if (cache.where.contains(slot)) return shared;
  cache.recent.emplace_front(slot, shared);
  cache.where.emplace(slot, cache.recent.begin());
  cache.bytes += shared->size();
  while (cache.bytes > kCacheBudget) {
    const auto& [old_slot, old_bytes] = cache.recent.back();
    cache.bytes -= old_bytes->size();
    cache.where.erase(old_slot);
    cache.recent.pop_back();
  }
  return shared;
}

std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> data) {
  const Handle<BrotliDecoderState*, BrotliDecoderDestroyInstance> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  // Start with the compressed size as capacity and grow as needed.
  Bytes out(std::max<std::size_t>(data.size(), 64));
  const std::uint8_t* next_in = data.data();
  std::size_t avail_in = data.size();
  std::size_t written = 0;
  for (;;) {
    std::uint8_t* next_out = out.data() + written;
    std::size_t avail_out = out.size() - written;
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = out.size() - avail_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return std::nullopt;  // trailing garbage
      out.resize(written);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // error, or input ended early
  }
}

}  // namespace orvela::assets
