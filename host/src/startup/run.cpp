#include "startup/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "assets/resolve.hpp"
#include "audio_pack/commands.hpp"
#include "bible/commands.hpp"
#include "media/commands.hpp"
#include "runtime/app_context.hpp"
#include "shell/desktop.hpp"
#include "shell/single_instance.hpp"
#include "songs/commands.hpp"
#include "startup/embedded.hpp"

namespace orvela {

namespace {

constexpr int kStartupFailure = 101;

[[noreturn]] void fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::_Exit(kStartupFailure);
}

AppContext make_context() {
  AppContext context;
  context.product = default_product_info();
  context.identifier = std::string(kAppIdentifier);
  context.config = default_shell_config(context.product.name);
  context.serve_ui = [](std::string_view url) { return assets::serve_asset(embedded_asset_store(), url); };
  context.window_icon = embedded_window_icon();
  return context;
}

// The context is built on its own thread with an 8 MiB stack, then handed to the main thread.
AppContext build_context() {
  struct Job {
    std::optional<AppContext> context;
    bool failed = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{8} * 1024 * 1024);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "app-context-gen");
        auto* j = static_cast<Job*>(data);
        try {
          j->context = make_context();
        } catch (...) {
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fail("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) fail("the generated application context panicked during creation");
  return std::move(*job.context);
}

bool automation_requested() {
#ifdef ORVELA_AUTOMATION
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
  std::size_t start = 0;
  while (start < cmdline.size()) {
    const auto end = cmdline.find('\0', start);
    if (cmdline.compare(start, end - start, "--automation") == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
#endif
  return false;
}

}  // namespace

void run() {
  static const AppContext context = build_context();
  if (!shell::init_gtk()) fail("Failed to initialize gtk backend!");
  // One program per user: started again, it brings the running window forward and ends.
  static shell::SingleInstance instance(context.identifier);
  if (!instance.primary()) {
    instance.forward();
    std::_Exit(0);
  }
  static shell::Desktop desktop(context, automation_requested());
  instance.on_start_again([] { desktop.present(); });
  audio_pack::register_commands(desktop.commands(), desktop.app());
  media::register_commands(desktop.commands(), desktop.app());
  songs::register_commands(desktop.commands(), desktop.app());
  static bible::Library bibles;
  bible::register_commands(desktop.commands(), bibles);
  desktop.run();
  // Background work still running is abandoned with the process.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace orvela
