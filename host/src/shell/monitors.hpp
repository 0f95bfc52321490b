#pragma once
// GDK's monitors as the placement rule sees them. Main thread.

#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "screens/placement.hpp"

namespace orvela::shell {

// In GDK's order, which is the index gtk_window_fullscreen_on_monitor takes.
std::vector<screens::Monitor> list_monitors(GdkDisplay* display);

// The monitor that holds most of `window`, when it is realized.
std::optional<std::size_t> monitor_of(GtkWidget* window);

}  // namespace orvela::shell
