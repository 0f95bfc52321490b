#pragma once
// Bible modules for the tests: copies of the Reina-Valera 1909 of Debian's sword-text-sparv,
// under a folder of the test's own, so that a test may damage, lock or rename one.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvela::test {

namespace fs = std::filesystem;

inline constexpr const char* kRv1909 = "spaRV1909eb";
// Where Debian installs its modules (mods.d/ and modules/).
inline constexpr const char* kSystemSword = "/usr/share/sword";

// A copy of the RV1909 in the module folder `root` under the name `id`: its conf as Debian ships
// it (section and data path renamed), the `extra` lines replacing its own of the same keys;
// `driver` replaces its ModDrv.
// Answers the folder holding the module's data files.
fs::path install_rv1909_copy(const fs::path& root, std::string_view id, std::string_view extra = "",
                             std::string_view driver = "zText");

}  // namespace orvela::test
