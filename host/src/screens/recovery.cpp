#include "screens/recovery.hpp"

namespace orvela::screens {

AfterCrash CrashPolicy::crashed(Clock::time_point now) {
  asking_ = asking_ || (last_reload_ && now - *last_reload_ < kSettle);
  if (asking_) return AfterCrash::ask;
  last_reload_ = now;
  return AfterCrash::reload;
}

}  // namespace orvela::screens
