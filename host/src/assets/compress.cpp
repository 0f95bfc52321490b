// The building side of the asset store: compressing files. Only the packer and the tests use it,
// so the program itself carries no Brotli encoder.
#include <stdexcept>

#include <brotli/encode.h>

#include "assets/asset_store.hpp"
#include "assets/packer.hpp"

namespace orvela::assets {

struct AssetStore::Owned {
  std::vector<std::string> keys;
  std::vector<IndexEntry> index;
  Bytes blob;
};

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

Bytes brotli_compress(std::span<const std::uint8_t> data, int quality, int lgwin) {
  Bytes out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, data.size(), data.data(), &out_size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

}  // namespace orvela::assets
