#include "media/commands.hpp"

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bridge/contract.hpp"
#include "media/outputs.hpp"
#include "media/support.hpp"

namespace orvela::media {

namespace {

// What is known so far; the page's first question waits until both halves are.
class Known {
 public:
  explicit Known(AppHandle& app) : app_(app) {}

  void set_mp3(bool mp3) {
    update([&](State& s) { s.mp3 = mp3; });
  }
  void set_output(bool any) {
    update([&](State& s) { s.output = any; });
  }

  MediaSupport wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return state_.mp3 && state_.output; });
    return {.audio_output = *state_.output, .mp3 = *state_.mp3};
  }

 private:
  struct State {
    std::optional<bool> mp3;
    std::optional<bool> output;
  };

  template <class Change> void update(Change change) {
    std::optional<MediaSupport> now;
    {
      const std::lock_guard lock(mutex_);
      const bool was_ready = state_.mp3 && state_.output;
      change(state_);
      if (!state_.mp3 || !state_.output) return;
      // The page asks once at start; only what changes after that is sent.
      if (was_ready) now = MediaSupport{.audio_output = *state_.output, .mp3 = *state_.mp3};
    }
    ready_.notify_all();
    if (now) (void)app_.emit(contract::kMediaEvent, to_json(*now));
  }

  AppHandle& app_;
  std::mutex mutex_;
  std::condition_variable ready_;
  State state_;
};

}  // namespace

void register_commands(bridge::CommandTable& commands, AppHandle& app) {
  static Known known(app);
  static const std::jthread registry([] {
    init_gstreamer();
    known.set_mp3(mp3_decodable());
  });
  static const OutputWatch outputs([](bool any) { known.set_output(any); });
  commands.add<>(std::string(contract::get_media_support::name), bridge::RunsOn::task_pool,
                 contract::get_media_support::keys,
                 [] { return std::expected<nlohmann::ordered_json, std::string>(to_json(known.wait())); });
}

}  // namespace orvela::media
