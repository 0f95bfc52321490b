#include "shell/file_dialog.hpp"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/saved_file.hpp"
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
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing sets the environment once the program runs.
  if (const char* answer = std::getenv("ORVELA_TEST_OPEN_PATH")) {
    if (!*answer) return respond(bridge::Reply::json(nullptr));
    return respond(
        bridge::Reply::json(multiple ? nlohmann::ordered_json::array({answer}) : nlohmann::ordered_json(answer)));
  }
#endif
  const std::string title = options.value("title", std::string("Abrir archivo"));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir",
      "_Cancelar");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  add_filters(GTK_FILE_CHOOSER(dialog), options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pending = new Pending{GObjectPtr<GtkFileChooserNative>(dialog), respond, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// A save dialog and who waits for it, with the text to write once a path is chosen (none when the
// page writes the file itself through another command).
struct PendingSave {
  GObjectPtr<GtkFileChooserNative> dialog;
  bridge::Responder respond;
  std::optional<std::string> text;
};

void answer_saved(const fs::path& path, const std::optional<std::string>& text, const bridge::Responder& respond) {
  if (text) {
    if (const auto written = write_text_file(path, *text); !written)
      return respond(bridge::Reply::error(written.error()));
  }
  respond(bridge::Reply::json(path.string()));
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  if (response != GTK_RESPONSE_ACCEPT) return pending->respond(bridge::Reply::json(nullptr));
  const GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
  if (!chosen) return pending->respond(bridge::Reply::json(nullptr));
  answer_saved(fs::path(chosen.get()), pending->text, pending->respond);
}

// The page names the file and gives its text; the user picks the folder, Downloads to begin with.
void save_dialog(GtkWindow* parent, const std::string& name, std::optional<std::string> text,
                 const std::optional<fs::path>& folder, const bridge::Responder& respond) {
#ifdef ORVELA_AUTOMATION
  // WebDriver cannot reach native dialogs: test builds may save into a folder from a setting.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing sets the environment once the program runs.
  if (const char* dir = std::getenv("ORVELA_TEST_SAVE_DIR")) return answer_saved(fs::path(dir) / name, text, respond);
#endif
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Guardar archivo", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Guardar", "_Cancelar");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  if (folder) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder->c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pending = new PendingSave{GObjectPtr<GtkFileChooserNative>(dialog), respond, std::move(text)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void register_save_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent,
                          std::function<std::optional<fs::path>()> downloads) {
  commands.add("dialog:save", {bridge::RunsOn::main_thread,
                               [parent = std::move(parent), downloads = std::move(downloads)](
                                   const bridge::Call& call) -> std::expected<bridge::Job, std::string> {
                                 auto name = bridge::read_arg<std::string>(call, "name");
                                 if (!name) return std::unexpected(name.error());
                                 // Without a text the chosen path is the answer.
                                 std::optional<std::string> text;
                                 if (call.args.is_object() && call.args.contains("text")) {
                                   auto given = bridge::read_arg<std::string>(call, "text");
                                   if (!given) return std::unexpected(given.error());
                                   text = std::move(*given);
                                 }
                                 auto checked = checked_save_name(*name);
                                 if (!checked) return std::unexpected(checked.error());
                                 return bridge::Job([parent, downloads, name = *checked,
                                                     text = std::move(text)](const bridge::Responder& respond) {
                                   save_dialog(parent(), name, text, downloads(), respond);
                                 });
                               }});
}

void register_file_dialog(bridge::CommandTable& commands, std::function<GtkWindow*()> parent) {
  commands.add("dialog:open",
               {bridge::RunsOn::main_thread,
                [parent = std::move(parent)](const bridge::Call& call) -> std::expected<bridge::Job, std::string> {
                  nlohmann::json options = nlohmann::json::object();
                  if (call.args.is_object()) {
                    const auto it = call.args.find("options");
                    if (it != call.args.end() && it->is_object()) options = *it;
                  }
                  return bridge::Job(
                      [parent, options](const bridge::Responder& respond) { open_dialog(parent(), options, respond); });
                }});
}

}  // namespace orvela::shell
