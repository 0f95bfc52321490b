#include "assets/asset_store.hpp"

#include <algorithm>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "base/handle.hpp"

namespace orvela::assets {

struct AssetStore::Owned {
  std::vector<std::string> keys;
  std::vector<IndexEntry> index;
  Bytes blob;
};

AssetStore::AssetStore(std::span<const IndexEntry> index, std::span<const std::uint8_t> blob)
    : index_(index), blob_(blob) {}

AssetStore AssetStore::from_files(const std::map<std::string, Bytes>& files, int quality) {
  auto owned = std::make_shared<Owned>();
  owned->keys.reserve(files.size());
  for (const auto& [key, data] : files) {
    const auto packed = brotli_compress(data, quality);
    owned->keys.push_back(key);
    owned->index.push_back({{}, owned->blob.size(), packed.size()});
    owned->blob.insert(owned->blob.end(), packed.begin(), packed.end());
  }
  // Keys are bound only once the vector no longer moves.
  for (std::size_t i = 0; i < owned->keys.size(); ++i) owned->index[i].key = owned->keys[i];
  AssetStore store(owned->index, owned->blob);
  store.owned_ = std::move(owned);
  return store;
}

std::optional<Bytes> AssetStore::get(std::string_view key) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), key,
                                   [](const IndexEntry& e, std::string_view k) { return e.key < k; });
  if (it == index_.end() || it->key != key) return std::nullopt;
  if (it->offset > blob_.size() || it->length > blob_.size() - it->offset) return std::nullopt;
  return brotli_decompress(blob_.subspan(it->offset, it->length));
}

Bytes brotli_compress(std::span<const std::uint8_t> data, int quality, int lgwin) {
  Bytes out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, data.size(), data.data(), &out_size,
                             out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(out_size);
  return out;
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
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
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
