#include "audio_pack/commands.hpp"

#include <cstddef>
#include <expected>
#include <string>

#include "audio_pack/audio_pack.hpp"
#include "bridge/contract.hpp"

namespace orvela::audio_pack {

void register_commands(bridge::CommandTable& commands, AppHandle& app) {
  using bridge::RunsOn;
  namespace c = contract;
  // Recomputes the status on the main thread: the UI asks once at start and after each operation.
  commands.add<>(std::string(c::get_audio_status::name), RunsOn::main_thread, c::get_audio_status::keys,
                 [&app] { return audio_pack::get_audio_status(app); });
  commands.add<std::string>(std::string(c::download_audio_pack::name), RunsOn::task_pool, c::download_audio_pack::keys,
                            [&app](const std::string& url) { return audio_pack::download_audio_pack(app, url); });
  commands.add<std::string>(std::string(c::import_audio_zip::name), RunsOn::task_pool, c::import_audio_zip::keys,
                            [&app](const std::string& zip) { return audio_pack::import_audio_zip(app, zip); });
  // Answers at once; the task it stops reports the cancellation through its own call.
  commands.add<>(std::string(c::cancel_audio_task::name), RunsOn::main_thread, c::cancel_audio_task::keys, [] {
    audio_pack::cancel_audio_task();
    return std::expected<std::nullptr_t, Failure>(nullptr);
  });
  // The track is answered from its open file: read while it travels, never whole in memory.
  commands.add<std::string, std::string>(std::string(c::read_hymn_audio::name), RunsOn::task_pool,
                                         c::read_hymn_audio::keys,
                                         [&app](const std::string& rendition, const std::string& file) {
                                           return audio_pack::open_hymn_audio(app, rendition, file);
                                         });
}

}  // namespace orvela::audio_pack
