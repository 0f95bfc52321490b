#include "shell/desktop.hpp"

#include <gtk/gtk.h>

#include "base/thread_pool.hpp"
#include "shell/file_dialog.hpp"
#include "shell/theme.hpp"

namespace orvela::shell {

bool init_gtk() { return gtk_init_check(nullptr, nullptr) != FALSE; }

Desktop::Desktop(const AppContext& context, bool automation)
    : context_(context), app_(context.identifier, events_), window_(context, automation) {
  events_.register_operations(commands_);
  register_file_dialog(commands_, [this] { return window_.window(); });
  register_save_dialog(
      commands_, [this] { return window_.window(); },
      [this]() -> std::optional<fs::path> {
        auto dir = app_.download_dir();
        return dir ? std::optional<fs::path>(*dir) : std::nullopt;
      });
  projection_.register_commands(commands_);
  companion_.register_commands(commands_);
}

void Desktop::run() {
  const std::string label = context_.config.windows.front().label;
  window_.open([this, label](const bridge::Call& call, bridge::Responder respond) {
    bridge::dispatch(commands_, context_.config, label, task_pool(), call, std::move(respond));
  });
  events_.attach(window_.view());
  projection_.watch_monitors();
  follow_desktop_color_scheme();
  gtk_main();
}

}  // namespace orvela::shell
