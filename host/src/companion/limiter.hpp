#pragma once
// Refusals per address: after five, the address is not listened to for a minute. What counts as
// a refusal is the server's choice (a bad token, a foreign origin, a pairing the operator turned
// down); a success forgives what came before.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace orvela::companion {

class RefusalLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kRefusals = 5;
  static constexpr std::chrono::seconds kSilence{60};
  // Refusals older than this are forgotten, so a phone that fails now and then never goes silent.
  static constexpr std::chrono::minutes kMemory{10};
  // Addresses remembered at most: the oldest go first, so a flood cannot fill the memory.
  static constexpr std::size_t kAddresses = 1024;

  bool silenced(const std::string& address, Clock::time_point now) const;
  // Counts one refusal; true when it silences the address.
  bool refused(const std::string& address, Clock::time_point now);
  void forgive(const std::string& address) { entries_.erase(address); }

 private:
  struct Entry {
    int refusals = 0;
    Clock::time_point first;
    Clock::time_point silent_until;
  };
  void make_room(Clock::time_point now);

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace orvela::companion
