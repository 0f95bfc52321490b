#pragma once
// The page's open-file dialog (dialog:open): GTK's native chooser, modal to the window.

#include <functional>

#include <gtk/gtk.h>

#include "bridge/commands.hpp"

namespace orvela::shell {

// `parent` gives the window the dialog belongs to when it opens.
void register_file_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent);

}  // namespace orvela::shell
