#pragma once
// The sound outputs that GStreamer's device providers (PulseAudio, PipeWire, ALSA) list, watched
// on a thread of its own: `changed` runs there at the first look and whenever outputs come or
// go. While there is none (no sound server yet, or it went away) the providers are started again
// every few seconds, so a sound server that starts later is found too.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvela::media {

class OutputWatch {
 public:
  explicit OutputWatch(std::function<void(bool any)> changed);
  OutputWatch(const OutputWatch&) = delete;
  OutputWatch& operator=(const OutputWatch&) = delete;
  ~OutputWatch();

 private:
  void run(const std::stop_token& stop);
  void wake();

  std::function<void(bool)> changed_;
  std::mutex mutex_;
  std::condition_variable_any woken_;
  bool pending_ = false;  // a device came or went since the last look
  std::jthread thread_;   // last: started once the members above exist
};

}  // namespace orvela::media
