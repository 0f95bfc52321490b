#pragma once
// One program per user: the first copy registers the application identifier on the session bus
// (GTK's own mechanism); a later copy finds it there, asks it to bring its window forward and
// starts nothing of its own. Without a session bus every copy runs on its own. Main thread.

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "shell/glib_handles.hpp"

namespace orvela::shell {

class SingleInstance {
 public:
  // GTK is up.
  explicit SingleInstance(const std::string& identifier);

  // This copy is the one that runs.
  bool primary() const { return primary_; }

  // A later copy: asks the running one to show its window. Returns once the request has left.
  void forward();

  // The running copy: `present` runs whenever a later copy starts.
  void on_start_again(std::function<void()> present);

 private:
  GObjectPtr<GtkApplication> app_;
  bool primary_ = true;
  std::function<void()> present_;
};

}  // namespace orvela::shell
