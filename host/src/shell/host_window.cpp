#include "shell/host_window.hpp"

#include "bridge/page_script.hpp"
#include "platform/paths.hpp"
#include "shell/glib_handles.hpp"
#include "shell/schemes.hpp"
#include "shell/window_fit.hpp"

namespace orvela::shell {

namespace {

bool starts_with(const char* text, std::string_view prefix) {
  return text && std::string_view(text).starts_with(prefix);
}

bool is_web_address(const char* uri) { return starts_with(uri, "http://") || starts_with(uri, "https://"); }

void open_externally(const char* uri) {
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, error.out())) {
    g_warning("cannot open %s: %s", uri, error ? error.get()->message : "?");
  }
}

// The main frame never leaves the app origin: web links open in the user's browser and any other
// navigation is refused, so no outside page ever holds the bridge.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response))
      webkit_policy_decision_download(decision);
    else
      webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (starts_with(uri, kAppOrigin) || starts_with(uri, "about:blank") || starts_with(uri, "blob:app://"))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (is_web_address(uri) && webkit_navigation_action_is_user_gesture(action)) open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

constexpr const char* kReloadedText = "La ventana tuvo un fallo y se volvió a cargar donde estaba.";
constexpr const char* kDownText = "La ventana volvió a fallar al cargarse de nuevo.";
constexpr const char* kRetryText = "Intentar de nuevo";

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_web_address(uri)) open_externally(uri);
  return nullptr;
}

}  // namespace

WebKitWebContext* HostWindow::create_context(bridge::Dispatch dispatch) {
  WebKitWebContext* context = nullptr;
  const XdgPaths paths(context_.identifier);
  if (auto dir = paths.app_local_data_dir()) {
    const std::string base = dir->string();
    // What WebKit can rebuild goes where desktops clean caches, not beside the user's data.
    const std::string cache = paths.app_cache_dir().value_or(*dir).string();
    const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context = webkit_web_context_new_with_website_data_manager(manager.get());
  } else {
    context = webkit_web_context_new();  // the web view's own default storage
  }
  register_asset_scheme(context, context_.serve_ui);
  // Only the operator's view reaches the host; the projection's view shares this context.
  register_ipc_scheme(context, std::move(dispatch),
                      [this](WebKitWebView* view) { return view != nullptr && view == view_; });
#ifdef ORVELA_AUTOMATION
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       const ProductInfo& product = static_cast<HostWindow*>(self)->context_.product;
                       const ApplicationInfoPtr info(webkit_application_info_new());
                       webkit_application_info_set_name(info.get(), product.name.c_str());
                       webkit_application_info_set_version(info.get(), static_cast<guint64>(product.version.major),
                                                           static_cast<guint64>(product.version.minor),
                                                           static_cast<guint64>(product.version.patch));
                       webkit_automation_session_set_application_info(session, info.get());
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

WebKitSettings* HostWindow::create_settings() const {
  WebKitSettings* settings = webkit_settings_new();
  const WebViewSettings& wv = context_.config.webview;
  webkit_settings_set_enable_javascript(settings, wv.javascript);
  webkit_settings_set_enable_developer_extras(settings, wv.developer_tools);
  webkit_settings_set_enable_webgl(settings, wv.webgl);
  webkit_settings_set_enable_page_cache(settings, wv.page_cache);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  if (automation_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  return settings;
}

void HostWindow::open(bridge::Dispatch dispatch) {
  const WindowSettings& settings = context_.config.windows.front();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
  // The configured sizes, or less on a laptop whose work area cannot hold them with the title bar.
  fit_window_to_monitor(GTK_WINDOW(window_), {.opening = {settings.width, settings.height},
                                              .minimum = {settings.min_width, settings.min_height}});
  gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
  if (context_.window_icon.size() == std::size_t{32} * 32 * 4) {
    const GBytesPtr bytes(g_bytes_new_static(context_.window_icon.data(), context_.window_icon.size()));
    const GObjectPtr<GdkPixbuf> icon(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
    gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
  }
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  const GObjectPtr<WebKitWebContext> web_context(create_context(std::move(dispatch)));
  const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string& script = bridge::bridge_script();
  const UserScriptPtr user_script(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                         nullptr));
  webkit_user_content_manager_add_script(content.get(), user_script.get());
  const GObjectPtr<WebKitSettings> web_settings(create_settings());
  // A hymn page starts its track by itself, also when no key or click is behind that moment (its
  // track took a while to read): WebKit's default lets only silent media start so.
  const GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                                   content.get(), "settings", web_settings.get(), "website-policies", policies.get(),
                                   "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     gtk_widget_destroy(static_cast<HostWindow*>(self)->window_);
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), notices_.wrap(GTK_WIDGET(view_)));
  watch_crashes();
  webkit_web_view_load_uri(view_, (std::string(kAppOrigin) + std::string(kStartPath)).c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void HostWindow::watch_crashes() {
  crashes_.watch(view_, {.reloaded = [this] { notices_.inform("window", kReloadedText); },
                         .down =
                             [this] {
                               // A frozen last picture would look alive: the window shows the message alone.
                               gtk_widget_hide(GTK_WIDGET(view_));
                               notices_.centre(true);
                               notices_.ask("window", kDownText, kRetryText, [this] {
                                 notices_.centre(false);
                                 gtk_widget_show(GTK_WIDGET(view_));
                                 crashes_.retry();
                               });
                             }});
}

}  // namespace orvela::shell
