#pragma once
// The one application handle of the tests: per-user folders inside one temporary directory,
// each of which can be made to fail, and a recorder of every emitted event.

#include <chrono>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/app_handle.hpp"
#include "support/files.hpp"
#include "support/texts.hpp"

namespace orvela::test {

struct RecordedEvent {
  std::string name;
  nlohmann::ordered_json payload;
  std::chrono::steady_clock::time_point at;
};

// Per-user folders inside one temporary directory; records every emitted event.
class FakeAppHandle : public AppHandle {
 public:
  FakeAppHandle();

  const fs::path& root() const { return root_.path(); }
  fs::path library() const { return data_ / "orvela"; }
  const fs::path& data() const { return data_; }

  std::optional<std::string> data_error;
  std::optional<std::string> local_error;
  std::optional<std::string> resource_error;
  std::optional<std::string> download_error;
  bool emit_fails = false;

  void use_separate_local_dir() { local_ = root_.path() / "local" / kAppId; }
  // Every folder fails with `text`: no command can reach the disk.
  void fail_every_folder(const std::string& text);
  const fs::path& local() const { return local_; }
  const fs::path& resource() const { return resource_; }
  const fs::path& downloads() const { return downloads_; }

  std::expected<fs::path, std::string> app_data_dir() const override {
    return pick(data_, data_error);
  }
  std::expected<fs::path, std::string> app_local_data_dir() const override {
    return pick(local_, local_error);
  }
  std::expected<fs::path, std::string> resource_dir() const override {
    return pick(resource_, resource_error);
  }
  std::expected<fs::path, std::string> download_dir() const override {
    return pick(downloads_, download_error);
  }

  std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override;

  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events_of_stage(std::string_view stage) const;
  void clear_events();

 private:
  static std::expected<fs::path, std::string> pick(const fs::path& p,
                                                   const std::optional<std::string>& error) {
    if (error) return std::unexpected(*error);
    return p;
  }

  TempDir root_;
  fs::path data_, local_, resource_, downloads_;
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

}  // namespace orvela::test
