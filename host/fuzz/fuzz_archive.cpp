// Arbitrary bytes as an audio pack: the extraction (our walk of the central directory and our
// reader of the entries' data) must never write outside the library, never leave a link or a
// temporary file, write nothing when it refuses the archive as a whole, and fail only with the
// texts the host promises. Works in a tmpfs folder so that the per-track fsync costs nothing.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/failure.hpp"
#include "support/fake_app.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvela;

void check(bool ok) {
  if (!ok) std::abort();
}

const fs::path& work_dir() {
  static const fs::path dir = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("orvela-fuzz-archive-" + std::to_string(::getpid()));
  }();
  return dir;
}

constexpr std::string_view kDeflate64 =
    "El paquete usa la compresión Deflate64, que no se puede leer. Vuelva a comprimirlo como ZIP estándar "
    "(Deflate) e impórtelo de nuevo.";

// Refusals that come before anything is written.
bool refused_whole(const std::string& text) { return text.starts_with("Archivo ZIP invalido: ") || text == kDeflate64; }

bool promised(const std::string& text, const std::string& library) {
  if (refused_whole(text)) return true;
  for (std::string_view prefix :
       {"Error leyendo entrada #", "Error creando temporal ", "Error guardando ",
        "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/."}) {
    if (text.starts_with(prefix)) return true;
  }
  return text.starts_with("Error escribiendo " + library + "/") ||
         text.starts_with("Error sincronizando " + library + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = work_dir();
  fs::remove_all(root);
  fs::create_directories(root / "outside");
  const fs::path zip = root / "pack.zip";
  {
    std::ofstream out(zip, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path library = root / "data" / "orvela";
  // Only its event recorder is used: the extraction is given its folders.
  static test::FakeAppHandle app;
  app.clear_events();
  const auto r = audio_pack::extract_zip_into_dir(app, zip, library);
  const std::string failure = r ? std::string() : audio_pack::text_of(r.error());
  if (!r) check(promised(failure, library.string()));
  // An archive refused as a whole (entries sharing bytes or lying outside the file, data no
  // reader here can inflate) leaves not even a folder.
  if (!r && refused_whole(failure)) check(!fs::exists(library));

  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path rel = fs::relative(e.path(), root);
    const auto st = fs::symlink_status(e.path());
    check(!fs::is_symlink(st));
    const std::string text = rel.string();
    if (text == "pack.zip" || text == "outside" || text == "data" || text == "data/orvela") continue;
    check(text.starts_with("data/orvela/"));
    const std::string inside = text.substr(12);
    if (fs::is_directory(st)) {
      check(inside == "cantado" || inside == "instrumental" || inside == "acapella");
    } else if (inside.find('/') == std::string::npos) {
      check(false);  // a temporary file outlived its entry
    } else {
      const std::string folder = inside.substr(0, inside.find('/'));
      check(folder == "cantado" || folder == "instrumental" || folder == "acapella");
      check(inside.find('/', folder.size() + 1) == std::string::npos);
    }
  }
  return 0;
}
