#pragma once
// The projection: a second top-level window whose web view shares the operator's web context (so
// both pages share a broadcast channel) in a process of its own, and shows only the stage. It
// fills the chosen monitor once mapped, follows monitors coming and going, and closes when its
// monitor is unplugged. The page opens, closes and places it through host commands. Its page
// loads again after a crash and takes the state from the operator's page; the operator is told.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/commands.hpp"
#include "screens/placement.hpp"
#include "shell/crash_watch.hpp"
#include "shell/event_channel.hpp"
#include "shell/host_window.hpp"

namespace orvela::shell {

inline constexpr const char* kProjectionTitle = "Orvela Zorvana · Proyección";
inline constexpr const char* kProjectionPath = "/proyeccion";

class ProjectionWindow {
 public:
  ProjectionWindow(HostWindow& operator_window, EventChannel& events) : operator_(operator_window), events_(events) {}
  ProjectionWindow(const ProjectionWindow&) = delete;
  ProjectionWindow& operator=(const ProjectionWindow&) = delete;

  // get_projection, open_projection, close_projection, choose_projection_monitor and
  // identify_monitors, all on the main thread.
  void register_commands(bridge::CommandTable& commands);

  // From now on a change of monitors places the window again. Main thread, GTK up.
  void watch_monitors();

  WebKitWebView* view() const { return view_; }

 private:
  screens::ProjectionState state() const;
  nlohmann::ordered_json open(std::string wanted);
  nlohmann::ordered_json close();
  nlohmann::ordered_json choose(std::string wanted);
  void place(std::optional<std::size_t> monitor);
  void monitors_changed();
  void publish();
  void watch_crashes();

  static void on_map(GtkWidget* widget, GdkEvent* event, ProjectionWindow* self);
  static void on_destroy(GtkWidget* widget, ProjectionWindow* self);

  HostWindow& operator_;
  EventChannel& events_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool mapped_ = false;
  std::string wanted_;     // the operator's choice of connector, "" for the default
  std::string placed_on_;  // the connector of the monitor the window fills, "" when ordinary
  guint pending_change_ = 0;
  CrashWatch crashes_;
};

}  // namespace orvela::shell
