#include "audio_pack/commands.hpp"

#include "audio_pack/audio_pack.hpp"

namespace orvela::audio_pack {

void register_commands(bridge::CommandTable& commands, AppHandle& app) {
  using bridge::RunsOn;
  // Recomputes the status on the main thread: the UI asks once at start and after each operation.
  commands.add<>("get_audio_status", RunsOn::main_thread, {}, [&app] { return get_audio_status(app); });
  commands.add<std::string>("download_audio_pack", RunsOn::task_pool, {"url"},
                            [&app](const std::string& url) { return download_audio_pack(app, url); });
  commands.add<std::string>("import_audio_zip", RunsOn::task_pool, {"zipPath"},
                            [&app](const std::string& zip) { return import_audio_zip(app, zip); });
  commands.add<std::string, std::string>(
      "read_hymn_audio", RunsOn::task_pool, {"hymnType", "filename"},
      [&app](const std::string& rendition, const std::string& file) { return read_hymn_audio(app, rendition, file); });
}

}  // namespace orvela::audio_pack
