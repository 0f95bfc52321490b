#pragma once
#include <string>

namespace orvela::bridge {

// The script injected at document start: page_bridge.js installed with the contract.
const std::string& bridge_script();

}  // namespace orvela::bridge
