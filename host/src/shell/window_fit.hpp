#pragma once
// Keeps the operator's window within the work area of its monitor: its minimum and opening size
// are the configured ones, or less where the monitor cannot hold them with the title bar and
// frame (a 1280 × 720 or 1366 × 768 laptop). Main thread.

#include <gtk/gtk.h>

#include "screens/window_fit.hpp"

namespace orvela::shell {

struct WindowSizes {
  screens::Size opening;
  screens::Size minimum;
};

// Before the window is shown: sizes it for the monitor it will open on, and once the window
// manager has framed it, again with the real frame (moving it inside the work area if need be).
void fit_window_to_monitor(GtkWindow* window, WindowSizes configured);

}  // namespace orvela::shell
