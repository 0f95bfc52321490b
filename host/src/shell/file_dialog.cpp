#include "shell/file_dialog.hpp"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/glib_handles.hpp"

namespace orvela::shell {

namespace {

// Patterns are case-sensitive: "zip" becomes "*.[zZ][iI][pP]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += std::string("[") + char(std::tolower(c)) + char(std::toupper(c)) + "]";
    } else {
      pattern += char(c);
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  const auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
    for (const auto& ext : f.value("extensions", nlohmann::json::array())) {
      if (ext.is_string()) gtk_file_filter_add_pattern(filter, any_case_pattern(ext.get<std::string>()).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An open dialog and who waits for it; the dialog is released with it, after the answer.
struct Pending {
  GObjectPtr<GtkFileChooserNative> dialog;
  bridge::Responder respond;
  bool multiple;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  nlohmann::ordered_json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    const PathListPtr files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (GSList* f = files.get(); f; f = f->next) list.push_back(std::string(static_cast<char*>(f->data)));
    if (pending->multiple) {
      answer = list;
    } else if (!list.empty()) {
      answer = list.front();
    }
  }
  pending->respond(bridge::Reply::json(answer));
}

void open_dialog(GtkWindow* parent, const nlohmann::json& options, const bridge::Responder& respond) {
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
  const std::string title = options.value("title", std::string("Abrir archivo"));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Abrir", "_Cancelar");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  add_filters(GTK_FILE_CHOOSER(dialog), options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pending = new Pending{GObjectPtr<GtkFileChooserNative>(dialog), respond, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void register_file_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent) {
  commands.add("dialog:open", {bridge::RunsOn::main_thread,
                               [parent = std::move(parent)](const bridge::Call& call) -> std::expected<bridge::Job, std::string> {
                                 nlohmann::json options = nlohmann::json::object();
                                 if (call.args.is_object()) {
                                   const auto it = call.args.find("options");
                                   if (it != call.args.end() && it->is_object()) options = *it;
                                 }
                                 return bridge::Job([parent, options](const bridge::Responder& respond) {
                                   open_dialog(parent(), options, respond);
                                 });
                               }});
}

}  // namespace orvela::shell
