#include "shell/projection_window.hpp"

#include <string_view>

#include "bridge/contract.hpp"
#include "config/shell_config.hpp"
#include "shell/glib_handles.hpp"
#include "shell/identify.hpp"
#include "shell/monitors.hpp"

namespace orvela::shell {

namespace {

constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 540;

GdkDisplay* display() { return gdk_display_get_default(); }

// The projection only ever shows its own page: any other navigation is refused, so the wall never
// shows the list, whatever happens in the page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string page = std::string(kAppOrigin) + kProjectionPath;
  const bool own_page =
      uri.starts_with(page) && (uri.size() == page.size() || std::string_view("/?#").contains(uri[page.size()]));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own_page)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

constexpr const char* kNoticeKey = "projection";
constexpr const char* kReloadedText = "La proyección tuvo un fallo y se volvió a cargar.";
constexpr const char* kDownText = "La proyección volvió a fallar al cargarse de nuevo y queda en negro.";
constexpr const char* kRetryText = "Intentar de nuevo";

void hide_cursor(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  const GObjectPtr<GdkCursor> blank(gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR));
  gdk_window_set_cursor(window, blank.get());
}

void paint_black(GtkWidget* widget) {
  const GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), "window { background-color: #000; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

void ProjectionWindow::register_commands(bridge::CommandTable& commands) {
  using bridge::RunsOn;
  using Result = std::expected<nlohmann::ordered_json, std::string>;
  namespace c = contract;
  commands.add<>(std::string(c::get_projection::name), RunsOn::main_thread, c::get_projection::keys,
                 [this]() -> Result { return screens::to_json(state()); });
  commands.add<std::string>(std::string(c::open_projection::name), RunsOn::main_thread, c::open_projection::keys,
                            [this](const std::string& monitor) -> Result { return open(monitor); });
  commands.add<>(std::string(c::close_projection::name), RunsOn::main_thread, c::close_projection::keys,
                 [this]() -> Result { return close(); });
  commands.add<std::string>(std::string(c::choose_projection_monitor::name), RunsOn::main_thread,
                            c::choose_projection_monitor::keys,
                            [this](const std::string& monitor) -> Result { return choose(monitor); });
  commands.add<>(std::string(c::identify_monitors::name), RunsOn::main_thread, c::identify_monitors::keys,
                 []() -> Result {
                   identify_monitors(display());
                   return nlohmann::ordered_json(nullptr);
                 });
}

screens::ProjectionState ProjectionWindow::state() const {
  screens::ProjectionState s;
  s.open = window_ != nullptr;
  s.placed_on = placed_on_;
  s.wanted = wanted_;
  s.monitors = list_monitors(display());
  s.operator_monitor = monitor_of(GTK_WIDGET(operator_.window()));
  return s;
}

nlohmann::ordered_json ProjectionWindow::open(std::string wanted) {
  wanted_ = std::move(wanted);
  if (window_) {
    place(screens::choose_monitor(list_monitors(display()), wanted_, monitor_of(GTK_WIDGET(operator_.window()))));
    return screens::to_json(state());
  }
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, kProjectionTitle);
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  // The operator keeps the keyboard: a clicker's keys go on reaching the hymn page.
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  paint_black(window_);

  // Same context as the operator's view (same origin, storage and schemes, so the broadcast
  // channel reaches it) but a web process of its own: the wall's page is never queued behind the
  // operator page's work, and it gets no bridge script at all.
  WebKitWebView* operator_view = operator_.view();
  const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(operator_view),
                                       "user-content-manager", content.get(), "settings",
                                       webkit_web_view_get_settings(operator_view), "is-controlled-by-automation",
                                       webkit_web_view_is_controlled_by_automation(operator_view), nullptr));
  const GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view_, &black);
  webkit_web_view_set_is_muted(view_, TRUE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(view_, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<ProjectionWindow*>(self)->close(); }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  watch_crashes();

  g_signal_connect(window_, "realize", G_CALLBACK(hide_cursor), nullptr);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  // Started on the target monitor, so that the window manager maps it there; full screen waits
  // for the map event (asked for earlier, X11 window managers may ignore it).
  const auto monitors = list_monitors(display());
  if (auto target = screens::choose_monitor(monitors, wanted_, monitor_of(GTK_WIDGET(operator_.window())))) {
    gtk_window_move(window, monitors[*target].x, monitors[*target].y);
  }
  webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + kProjectionPath).c_str());
  gtk_widget_show_all(window_);
  publish();
  return screens::to_json(state());
}

nlohmann::ordered_json ProjectionWindow::close() {
  if (window_) gtk_widget_destroy(window_);  // on_destroy forgets it and tells the page
  return screens::to_json(state());
}

nlohmann::ordered_json ProjectionWindow::choose(std::string wanted) {
  wanted_ = std::move(wanted);
  if (window_ && mapped_) {
    place(screens::choose_monitor(list_monitors(display()), wanted_, monitor_of(GTK_WIDGET(operator_.window()))));
  } else {
    publish();
  }
  return screens::to_json(state());
}

void ProjectionWindow::place(std::optional<std::size_t> monitor) {
  GtkWindow* window = GTK_WINDOW(window_);
  const auto monitors = list_monitors(display());
  if (monitor && *monitor < monitors.size()) {
    const std::string& connector = monitors[*monitor].connector;
    if (connector != placed_on_ && !placed_on_.empty()) {
      // From one monitor to another: leave full screen first, or the window manager keeps the
      // old monitor's size.
      gtk_window_unfullscreen(window);
      gtk_window_move(window, monitors[*monitor].x, monitors[*monitor].y);
    }
    placed_on_ = connector;
    gtk_window_fullscreen_on_monitor(window, gdk_display_get_default_screen(display()), static_cast<int>(*monitor));
  } else {
    // One monitor: an ordinary window the user can move.
    if (!placed_on_.empty()) {
      gtk_window_unfullscreen(window);
      gtk_window_resize(window, kWindowWidth, kWindowHeight);
    }
    placed_on_.clear();
  }
  publish();
}

void ProjectionWindow::on_map(GtkWidget*, GdkEvent*, ProjectionWindow* self) {
  if (self->mapped_) return;
  self->mapped_ = true;
  self->place(screens::choose_monitor(list_monitors(display()), self->wanted_,
                                      monitor_of(GTK_WIDGET(self->operator_.window()))));
}

void ProjectionWindow::watch_crashes() {
  crashes_.watch(view_, {.reloaded = [this] { operator_.notices().inform(kNoticeKey, kReloadedText); },
                         .down =
                             [this] {
                               // The wall goes black rather than freeze on a picture that no longer follows.
                               gtk_widget_hide(GTK_WIDGET(view_));
                               operator_.notices().ask(kNoticeKey, kDownText, kRetryText, [this] {
                                 if (!view_) return;
                                 gtk_widget_show(GTK_WIDGET(view_));
                                 crashes_.retry();
                               });
                             }});
}

void ProjectionWindow::on_destroy(GtkWidget*, ProjectionWindow* self) {
  self->operator_.notices().dismiss(kNoticeKey);
  self->window_ = nullptr;
  self->view_ = nullptr;
  self->mapped_ = false;
  self->placed_on_.clear();
  self->publish();
}

void ProjectionWindow::monitors_changed() {
  if (window_ && mapped_) {
    const auto r = screens::replace_after_change(list_monitors(display()), placed_on_, wanted_,
                                                 monitor_of(GTK_WIDGET(operator_.window())));
    if (r.close) {
      close();
      return;
    }
    place(r.monitor);
    return;
  }
  publish();  // the page's monitor menu follows
}

void ProjectionWindow::watch_monitors() {
  // One change of the layout arrives as several signals: answered once, when they are over.
  auto changed = +[](gpointer self) {
    auto* p = static_cast<ProjectionWindow*>(self);
    if (p->pending_change_ != 0) return;
    p->pending_change_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* q = static_cast<ProjectionWindow*>(data);
          q->pending_change_ = 0;
          q->monitors_changed();
          return G_SOURCE_REMOVE;
        },
        self);
  };
  g_signal_connect_swapped(display(), "monitor-added", G_CALLBACK(changed), this);
  g_signal_connect_swapped(display(), "monitor-removed", G_CALLBACK(changed), this);
  g_signal_connect_swapped(gdk_display_get_default_screen(display()), "monitors-changed", G_CALLBACK(changed), this);
}

void ProjectionWindow::publish() { (void)events_.emit(contract::kProjectionEvent, screens::to_json(state())); }

}  // namespace orvela::shell
