#include "shell/host_window.hpp"

#include <cstdlib>

#include "platform/paths.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/schemes.hpp"

namespace orvela::shell {

namespace {

bool starts_with(const char* text, std::string_view prefix) {
  return text && std::string_view(text).starts_with(prefix);
}

void open_externally(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    g_warning("cannot open %s: %s", uri, error ? error->message : "?");
    if (error) g_error_free(error);
  }
}

// The main frame never leaves the app origin: web links open in the user's browser and any other
// navigation is refused, so no outside page ever holds the bridge.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) webkit_policy_decision_download(decision);
    else webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool web = starts_with(uri, "http://") || starts_with(uri, "https://");
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (starts_with(uri, "app://localhost") || starts_with(uri, "about:blank") || starts_with(uri, "blob:app://"))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (web && webkit_navigation_action_is_user_gesture(action)) open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

std::uint64_t number_arg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::string text_arg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

HostWindow::HostWindow(const AppContext& context, bool automation) : context_(context), automation_(automation) {}

std::expected<fs::path, std::string> HostWindow::app_data_dir() const { return XdgPaths().app_data_dir(); }
std::expected<fs::path, std::string> HostWindow::app_local_data_dir() const {
  return XdgPaths().app_local_data_dir();
}
std::expected<fs::path, std::string> HostWindow::resource_dir() const { return XdgPaths().resource_dir(); }
std::expected<fs::path, std::string> HostWindow::download_dir() const { return XdgPaths().download_dir(); }

std::expected<void, std::string> HostWindow::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  if (!bridge::is_valid_event_name(event)) return std::unexpected(bridge::invalid_event_name_text(event));
  // Serialised here so that a payload cannot change after emission.
  auto name = std::string(event);
  auto text = std::make_shared<nlohmann::ordered_json>(payload);
  post_to_main([this, name = std::move(name), text] { deliver(name, *text); });
  return {};
}

void HostWindow::deliver(const std::string& event, const nlohmann::ordered_json& payload) {
  if (!view_) return;
  if (auto script = events_.delivery_script(event, payload)) {
    webkit_web_view_evaluate_javascript(view_, script->c_str(), static_cast<gssize>(script->size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

bool HostWindow::handle(const bridge::Call& call, bridge::Responder respond) {
  const auto& name = call.command;
  const auto& args = call.args.is_object() ? call.args : nlohmann::json::object();
  if (name == "event:listen" || name == "event:unlisten" || name == "event:emit" || name == "event:emit_to") {
    const std::string event = text_arg(args, "event");
    if (!bridge::is_valid_event_name(event)) {
      respond(bridge::Reply::error(bridge::invalid_event_name_text(event)));
    } else if (name == "event:listen") {
      respond(bridge::Reply::json(events_.listen(event, number_arg(args, "handler"))));
    } else if (name == "event:unlisten") {
      events_.unlisten(event, number_arg(args, "eventId"));
      respond(bridge::Reply::json(nullptr));
    } else {
      const auto it = args.find("payload");
      deliver(event, it == args.end() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(it->dump()));
      respond(bridge::Reply::json(nullptr));
    }
    return true;
  }
  if (name == "dialog:open") {
    const auto it = args.find("options");
    open_dialog(it != args.end() && it->is_object() ? *it : nlohmann::json::object(), std::move(respond));
    return true;
  }
  return false;
}

void HostWindow::open_dialog(const nlohmann::json& options, bridge::Responder respond) {
  const bool multiple = options.value("multiple", false);
  const bool directory = options.value("directory", false);
#ifdef ORVELA_AUTOMATION
  // WebDriver cannot reach native dialogs: test builds may answer from a setting.
  if (const char* answer = std::getenv("ORVELA_TEST_OPEN_PATH")) {
    if (!*answer) return respond(bridge::Reply::json(nullptr));
    return respond(bridge::Reply::json(multiple ? nlohmann::ordered_json::array({answer})
                                                : nlohmann::ordered_json(answer)));
  }
#endif
  std::string title = options.value("title", std::string("Abrir archivo"));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), GTK_WINDOW(window_),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (const auto it = options.find("filters"); it != options.end() && it->is_array()) {
    for (const auto& f : *it) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
      for (const auto& ext : f.value("extensions", nlohmann::json::array())) {
        if (!ext.is_string()) continue;
        // Patterns are case-sensitive: accept any letter case of the extension.
        std::string pattern = "*.";
        for (const unsigned char c : ext.get<std::string>()) {
          if (std::isalpha(c)) pattern += std::string("[") + char(std::tolower(c)) + char(std::toupper(c)) + "]";
          else pattern += char(c);
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  struct Pending {
    bridge::Responder respond;
    bool multiple;
  };
  auto* pending = new Pending{std::move(respond), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                     nlohmann::ordered_json answer = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                       nlohmann::ordered_json list = nlohmann::ordered_json::array();
                       for (GSList* f = files; f; f = f->next) {
                         list.push_back(std::string(static_cast<char*>(f->data)));
                       }
                       g_slist_free_full(files, g_free);
                       if (p->multiple) answer = list;
                       else if (!list.empty()) answer = list.front();
                     }
                     p->respond(bridge::Reply::json(answer));
                     g_object_unref(d);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

WebKitWebContext* HostWindow::create_context() {
  WebKitWebContext* context = nullptr;
  if (auto dir = app_local_data_dir()) {
    const std::string base = dir->string();
    gobject_ptr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", base.c_str(), nullptr));
    context = webkit_web_context_new_with_website_data_manager(manager.get());
  } else {
    context = webkit_web_context_new();  // the web view's own default storage
  }
  register_asset_scheme(context, context_.serve_ui);
  register_ipc_scheme(context, IpcTarget{&context_.config, this, this});
#ifdef ORVELA_AUTOMATION
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "Orvela Zorvana");
                       webkit_application_info_set_version(info, 2, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer w) -> WebKitWebView* {
                                          return static_cast<HostWindow*>(w)->view_;
                                        }),
                                        self);
                     }),
                     this);
  }
#endif
  return context;
}

void HostWindow::open() {
  const WindowSettings& settings = context_.config.windows.front();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
  GdkGeometry geometry{};
  geometry.min_width = settings.min_width;
  geometry.min_height = settings.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
  if (context_.window_icon.size() == 32 * 32 * 4) {
    GBytes* bytes = g_bytes_new_static(context_.window_icon.data(), context_.window_icon.size());
    gobject_ptr<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
    g_bytes_unref(bytes);
    gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
  }
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  gobject_ptr<WebKitWebContext> web_context(create_context());
  gobject_ptr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string script(bridge::bridge_script());
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), user_script);
  webkit_user_script_unref(user_script);

  gobject_ptr<WebKitSettings> web_settings(webkit_settings_new());
  const WebViewSettings& wv = context_.config.webview;
  webkit_settings_set_enable_javascript(web_settings.get(), wv.javascript);
  webkit_settings_set_enable_developer_extras(web_settings.get(), wv.developer_tools);
  webkit_settings_set_enable_webgl(web_settings.get(), wv.webgl);
  webkit_settings_set_enable_page_cache(web_settings.get(), wv.page_cache);
  webkit_settings_set_media_playback_requires_user_gesture(web_settings.get(), FALSE);
  webkit_settings_set_enable_fullscreen(web_settings.get(), TRUE);
  if (automation_) webkit_settings_set_enable_write_console_messages_to_stdout(web_settings.get(), TRUE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                                       content.get(), "settings", web_settings.get(), "is-controlled-by-automation",
                                       automation_ ? TRUE : FALSE, nullptr));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (starts_with(uri, "http://") || starts_with(uri, "https://")) open_externally(uri);
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     // A new document starts without listeners.
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<HostWindow*>(self)->events_.clear();
                   }),
                   this);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     gtk_widget_destroy(static_cast<HostWindow*>(self)->window_);
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, "app://localhost/");
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace orvela::shell
