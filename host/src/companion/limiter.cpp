#include "companion/limiter.hpp"

#include <algorithm>

namespace orvela::companion {

bool RefusalLimiter::silenced(const std::string& address, Clock::time_point now) const {
  const auto it = entries_.find(address);
  return it != entries_.end() && now < it->second.silent_until;
}

bool RefusalLimiter::refused(const std::string& address, Clock::time_point now) {
  if (!entries_.contains(address)) make_room(now);
  Entry& e = entries_[address];
  // A silence that is over, or refusals long ago, start the count again.
  if ((e.refusals >= kRefusals && now >= e.silent_until) || (e.refusals > 0 && now - e.first > kMemory)) e = Entry{};
  if (e.refusals == 0) e.first = now;
  if (e.refusals >= kRefusals) return false;  // already silent
  if (++e.refusals < kRefusals) return false;
  e.silent_until = now + kSilence;
  return true;
}

void RefusalLimiter::make_room(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& kv) {
    const Entry& e = kv.second;
    return now >= e.silent_until && now - e.first > kMemory;
  });
  if (entries_.size() < kAddresses) return;
  const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
    return std::max(a.second.first, a.second.silent_until) < std::max(b.second.first, b.second.silent_until);
  });
  entries_.erase(oldest);
}

}  // namespace orvela::companion
