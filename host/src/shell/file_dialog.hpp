#pragma once
// The page's file dialogs (dialog:open, dialog:save): GTK's native choosers, modal to the window.

#include <filesystem>
#include <functional>
#include <optional>

#include <gtk/gtk.h>

#include "bridge/commands.hpp"

namespace orvela::shell {

// `parent` gives the window the dialog belongs to when it opens.
void register_file_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent);

// dialog:save {name, text}: the save dialog opens on `downloads` (when known) with the offered
// name; the text is written where the user chose. Answers the path, or null when cancelled.
// Without `text` nothing is written: the page writes there through another command.
void register_save_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent,
                          std::function<std::optional<std::filesystem::path>()> downloads);

}  // namespace orvela::shell
