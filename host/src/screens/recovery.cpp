#include "screens/recovery.hpp"

namespace orvela::screens {

AfterCrash CrashPolicy::crashed(Clock::time_point now) {
  asking_ = asking_ || (last_reload_ && now - *last_reload_ < kSettle);
  if (asking_) return AfterCrash::ask;
  last_reload_ = now;
  return AfterCrash::reload;
}

void HangPolicy::changed(bool responsive, Clock::time_point now) {
  if (responsive) {
    since_.reset();
    ended_ = false;
  } else if (!since_) {
    since_ = now;
  }
}

bool HangPolicy::due(Clock::time_point now) {
  if (!since_ || ended_ || now - *since_ < kLimit) return false;
  ended_ = true;
  return true;
}

}  // namespace orvela::screens
