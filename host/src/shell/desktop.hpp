#pragma once
// The desktop program as start-up sees it: GTK, the window with its web view, the application
// handle for commands and the command table the page calls into.

#include "bridge/commands.hpp"
#include "runtime/app_context.hpp"
#include "runtime/app_handle.hpp"
#include "shell/companion.hpp"
#include "shell/desktop_app.hpp"
#include "shell/event_channel.hpp"
#include "shell/host_window.hpp"
#include "shell/projection_window.hpp"

namespace orvela::shell {

// Initialises GTK; false when there is no display.
bool init_gtk();

class Desktop {
 public:
  // The shell's own operations (events, the open and save dialogs, the projection window) are in
  // the table from the start.
  Desktop(const AppContext& context, bool automation);

  AppHandle& app() { return app_; }
  bridge::CommandTable& commands() { return commands_; }

  // Opens the window and runs the GTK loop until it closes. Main thread.
  void run();

  // Brings the window to the front (the program was started again). Main thread.
  void present() { window_.present(); }

 private:
  const AppContext& context_;
  EventChannel events_;
  DesktopApp app_;
  bridge::CommandTable commands_;
  HostWindow window_;
  ProjectionWindow projection_{window_, events_};
  Companion companion_{context_, app_};
};

}  // namespace orvela::shell
