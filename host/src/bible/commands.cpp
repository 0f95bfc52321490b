#include "bible/commands.hpp"

#include <expected>
#include <string>
#include <vector>

#include "bridge/contract.hpp"

namespace orvela::bible {

void register_commands(bridge::CommandTable& commands, Library& library) {
  using bridge::RunsOn;
  namespace c = contract;
  commands.add<>(std::string(c::list_bibles::name), RunsOn::task_pool, c::list_bibles::keys,
                 [&library] { return std::expected<std::vector<BibleInfo>, std::string>(library.list_bibles()); });
  commands.add<std::string, std::string>(std::string(c::read_passage::name), RunsOn::task_pool, c::read_passage::keys,
                                         [&library](const std::string& version, const std::string& reference) {
                                           return library.read_passage(version, reference);
                                         });
}

}  // namespace orvela::bible
