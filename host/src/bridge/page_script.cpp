#include "bridge/page_script.hpp"

#include "bridge/contract.hpp"
#include "bridge/page_bridge_js.hpp"

namespace orvela::bridge {

const std::string& bridge_script() {
  // Wrapped so that installHostBridge itself stays out of the page's globals.
  static const std::string script = "(function () {\n" + std::string(kPageBridgeJs) + "\ninstallHostBridge(window, " +
                                    std::string(contract::kJson) + ");\n})();\n";
  return script;
}

}  // namespace orvela::bridge
