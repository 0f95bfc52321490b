#pragma once
#include <string_view>

namespace orvela::bridge {

// The script injected at document start: the bridge object of every page.
std::string_view bridge_script();

}  // namespace orvela::bridge
