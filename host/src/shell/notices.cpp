#include "shell/notices.hpp"

#include <utility>

namespace orvela::shell {

namespace {

constexpr guint kInformSeconds = 10;
constexpr int kMargin = 12;

using Action = std::function<void()>;

struct Bound {
  Notices* notices;
  std::string key;
  Action action;
};

void pressed(GtkButton*, Bound* bound) {
  // The action may show a new message under the same key: this one goes first.
  const Action run = bound->action;
  bound->notices->dismiss(bound->key);
  if (run) run();
}

void on_button(const std::string& key, GtkWidget* button, Notices* notices, Action action) {
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(pressed), new Bound{notices, key, std::move(action)},
      [](gpointer data, GClosure*) { delete static_cast<Bound*>(data); }, GConnectFlags{});
}

}  // namespace

Notices::~Notices() {
  for (auto& [key, shown] : shown_) {
    if (shown.timer != 0) g_source_remove(shown.timer);
  }
}

GtkWidget* Notices::wrap(GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, kMargin / 2);
  gtk_widget_set_halign(column_, GTK_ALIGN_CENTER);
  // At the foot of the window: the page's controls stay in reach above them.
  gtk_widget_set_valign(column_, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(column_, kMargin);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), column_);
  gtk_widget_show(column_);
  return overlay;
}

void Notices::centre(bool centred) {
  if (column_) gtk_widget_set_valign(column_, centred ? GTK_ALIGN_CENTER : GTK_ALIGN_END);
}

GtkWidget* Notices::show(const std::string& key, const std::string& text) {
  dismiss(key);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kMargin);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "app-notification");
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column_), box, FALSE, FALSE, 0);
  shown_[key] = Shown{box, 0};
  return box;
}

void Notices::inform(const std::string& key, const std::string& text) {
  if (!column_) return;
  GtkWidget* box = show(key, text);
  GtkWidget* close = gtk_button_new_with_label("Cerrar");
  on_button(key, close, this, nullptr);
  gtk_box_pack_end(GTK_BOX(box), close, FALSE, FALSE, 0);
  gtk_widget_show_all(box);

  struct Timer {
    Notices* notices;
    std::string key;
  };
  shown_[key].timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kInformSeconds,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Timer*>(data);
        t->notices->shown_[t->key].timer = 0;  // the source ends with this call
        t->notices->dismiss(t->key);
        return G_SOURCE_REMOVE;
      },
      new Timer{this, key}, [](gpointer data) { delete static_cast<Timer*>(data); });
}

void Notices::ask(const std::string& key, const std::string& text, const std::string& button,
                  std::function<void()> on_press) {
  if (!column_) return;
  GtkWidget* box = show(key, text);
  GtkWidget* action = gtk_button_new_with_label(button.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(action), "suggested-action");
  on_button(key, action, this, std::move(on_press));
  gtk_box_pack_end(GTK_BOX(box), action, FALSE, FALSE, 0);
  gtk_widget_show_all(box);
  gtk_widget_grab_focus(action);
}

void Notices::dismiss(const std::string& key) {
  const auto it = shown_.find(key);
  if (it == shown_.end()) return;
  const Shown shown = it->second;
  shown_.erase(it);
  if (shown.timer != 0) g_source_remove(shown.timer);
  gtk_widget_destroy(shown.box);
}

}  // namespace orvela::shell
