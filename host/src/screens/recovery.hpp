#pragma once
// What a view does when its web process dies: it loads again where it was, unless its last load
// died right away as well. Loading it once more would only loop; it waits for the operator then.

#include <chrono>
#include <optional>

namespace orvela::screens {

enum class AfterCrash {
  reload,  // load the page again by itself and say so
  ask,     // stay down and offer to try again
};

class CrashPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  // A load that dies sooner than this after it began counts as dying at once.
  static constexpr std::chrono::seconds kSettle{20};

  // A load begun at `now` by the operator's "try again".
  void retried(Clock::time_point now) {
    last_reload_ = now;
    asking_ = false;
  }

  // The web process died at `now`; a reload begun here is remembered.
  AfterCrash crashed(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_reload_;
  bool asking_ = false;  // left down until the operator tries again
};

// A web process that stops answering is ended once it has not answered for kLimit, so that the
// crash recovery takes over: a deadlock inside it never ends by itself, and a process that never
// dies is never reloaded.
class HangPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds kLimit{5};

  // The view's process was found answering (or not) at `now`.
  void changed(bool responsive, Clock::time_point now);

  // Whether to end the process at `now`: once per hang, when it has not answered for kLimit.
  bool due(Clock::time_point now);

  // The view has a new process (the old one ended): nothing is known about it yet.
  void replaced() { *this = {}; }

 private:
  std::optional<Clock::time_point> since_;  // not answering since
  bool ended_ = false;                      // this hang's process was ended already
};

}  // namespace orvela::screens
