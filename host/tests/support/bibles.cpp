#include "support/bibles.hpp"

#include <set>
#include <sstream>

#include "support/files.hpp"

namespace orvela::test {

fs::path install_rv1909_copy(const fs::path& root, std::string_view id, std::string_view extra,
                             std::string_view driver) {
  const fs::path system = kSystemSword;
  const std::string name(id);
  const fs::path data = root / "modules" / "texts" / "ztext" / name;
  fs::create_directories(data);
  fs::copy(system / "modules" / "texts" / "ztext" / kRv1909, data,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& file : fs::directory_iterator(data))
    fs::permissions(file.path(), fs::perms::owner_write, fs::perm_options::add);

  std::set<std::string> replaced;
  std::istringstream extra_lines{std::string(extra)};
  for (std::string line; std::getline(extra_lines, line);) replaced.insert(line.substr(0, line.find('=')));
  std::istringstream conf(read_file(system / "mods.d" / (std::string(kRv1909) + ".conf")));
  std::string out;
  for (std::string line; std::getline(conf, line);) {
    if (replaced.contains(line.substr(0, line.find('=')))) continue;
    if (line == std::string("[").append(kRv1909).append("]")) line = std::string("[").append(name).append("]");
    if (line.starts_with("DataPath=")) line = std::string("DataPath=./modules/texts/ztext/").append(name).append("/");
    if (line.starts_with("ModDrv=")) line = std::string("ModDrv=").append(driver);
    out.append(line).append("\n");
  }
  out += extra;
  if (!extra.empty() && !extra.ends_with('\n')) out += "\n";
  write_file(root / "mods.d" / (name + ".conf"), out);
  return data;
}

}  // namespace orvela::test
