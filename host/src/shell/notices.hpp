#pragma once
// The program's own messages over the operator's page, drawn by GTK rather than by the page, so
// they show also while the page cannot draw (its web process has died). Each has a key: a new
// message under the same key replaces the old one. Main thread.

#include <functional>
#include <map>
#include <string>

#include <gtk/gtk.h>

namespace orvela::shell {

class Notices {
 public:
  Notices() = default;
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;
  ~Notices();

  // Puts `content` under the messages; the returned widget takes its place in the window.
  GtkWidget* wrap(GtkWidget* content);

  // A message that goes by itself after a few seconds, or with its "Cerrar".
  void inform(const std::string& key, const std::string& text);

  // A message that stays until its button is pressed; the button takes the keyboard focus.
  void ask(const std::string& key, const std::string& text, const std::string& button, std::function<void()> on_press);

  void dismiss(const std::string& key);

  // In the middle of the window (while the page under them is hidden) or at its foot.
  void centre(bool centred);

 private:
  struct Shown {
    GtkWidget* box = nullptr;
    guint timer = 0;
  };
  GtkWidget* show(const std::string& key, const std::string& text);

  GtkWidget* column_ = nullptr;
  std::map<std::string, Shown> shown_;
};

}  // namespace orvela::shell
