#include "support/fake_app.hpp"

namespace orvela::test {

FakeAppHandle::FakeAppHandle()
    : data_(root_.path() / "data" / kAppId),
      local_(data_),
      resource_(root_.path() / "resource"),
      downloads_(root_.path() / "downloads") {}

void FakeAppHandle::fail_every_folder(const std::string& text) {
  data_error = local_error = resource_error = download_error = text;
}

std::expected<void, std::string> FakeAppHandle::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  (void)payload.dump();  // a payload the page could not receive throws here
  const std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload, std::chrono::steady_clock::now()});
  if (emit_fails) return std::unexpected(std::string("no listener"));
  return {};
}

std::vector<RecordedEvent> FakeAppHandle::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordedEvent> FakeAppHandle::events_of_stage(std::string_view stage) const {
  std::vector<RecordedEvent> out;
  for (auto& e : events()) {
    if (e.payload.value("stage", "") == stage) out.push_back(e);
  }
  return out;
}

void FakeAppHandle::clear_events() {
  const std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace orvela::test
