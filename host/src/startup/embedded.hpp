#pragma once
// The UI files and window icon built into the executable.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/asset_store.hpp"

namespace orvela::assets {
// Sorted by key; written by tools/pack_assets.cpp at build time.
std::span<const IndexEntry> embedded_index();
}  // namespace orvela::assets

namespace orvela {
const assets::AssetStore& embedded_asset_store();
std::span<const std::uint8_t> embedded_window_icon();  // 32x32 RGBA, rows top to bottom
}  // namespace orvela
