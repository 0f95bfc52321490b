#include "startup/embedded.hpp"

// Placed by embedded_blobs.S: the symbols mark where the included files start and end.
// NOLINTBEGIN(modernize-avoid-c-arrays): the assembler defines them as plain byte arrays.
extern "C" {
extern const std::uint8_t orvela_assets_blob[];
extern const std::uint8_t orvela_assets_blob_end[];
extern const std::uint8_t orvela_window_icon[];
extern const std::uint8_t orvela_window_icon_end[];
}
// NOLINTEND(modernize-avoid-c-arrays)

namespace orvela {

const assets::AssetStore& embedded_asset_store() {
  static const assets::AssetStore store(
      assets::embedded_index(),
      std::span(orvela_assets_blob, static_cast<std::size_t>(orvela_assets_blob_end - orvela_assets_blob)));
  return store;
}

std::span<const std::uint8_t> embedded_window_icon() {
  return {orvela_window_icon, static_cast<std::size_t>(orvela_window_icon_end - orvela_window_icon)};
}

}  // namespace orvela
