#include "songs/export.hpp"

#include <cerrno>
#include <set>

#include <zip.h>

#include "base/text.hpp"

namespace orvela::songs {

namespace {

Failure failure(const std::string& why) { return Failure(Fault::export_unwritable, {}, why); }

}  // namespace

bool is_export_name(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && !name.starts_with('.') && is_valid_utf8(name);
}

std::expected<void, Failure> write_export_zip(const fs::path& target, const std::vector<ExportFile>& files) {
  std::set<std::string> names;
  for (const auto& f : files) {
    if (!is_export_name(f.name) || !names.insert(f.name).second || f.text.has_value() == f.file.has_value()) {
      return std::unexpected(Failure(Fault::export_bad_name, f.name));
    }
  }
  const fs::path part(target.string() + ".part");
  int error = 0;
  zip_t* za = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(failure(why));
  }
  const auto give_up = [&](const std::string& why) {
    zip_discard(za);
    std::error_code ec;
    fs::remove(part, ec);
    return std::unexpected(failure(why));
  };
  for (const auto& f : files) {
    // The texts stay alive in `files` until zip_close has read them.
    zip_source_t* source =
        f.text ? zip_source_buffer(za, f.text->data(), f.text->size(), 0) : zip_source_file(za, f.file->c_str(), 0, -1);
    if (source == nullptr) return give_up(zip_strerror(za));
    const zip_int64_t index = zip_file_add(za, f.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return give_up(zip_strerror(za));
    }
    // Audio does not shrink: stored, it is written at the speed of the disk.
    if (f.file) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(za) != 0) return give_up(zip_strerror(za));
  std::error_code ec;
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return std::unexpected(failure(ec.message()));
  }
  return {};
}

}  // namespace orvela::songs
