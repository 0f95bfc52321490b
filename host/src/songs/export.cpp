#include "songs/export.hpp"

#include <cerrno>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "archive/zip_writer.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"
#include "songs/recordings.hpp"

namespace orvela::songs {

namespace {

Failure failure(const std::string& why) { return Failure(Fault::export_unwritable, {}, why); }

std::expected<void, std::string> write_entries(int fd, const std::vector<ExportFile>& files) {
  archive::ZipWriter zip(fd);
  for (const auto& f : files) {
    if (f.text) {
      if (auto added = zip.add(f.name, *f.text, true); !added) return added;
      continue;
    }
    auto recording = open_recording(f.file->parent_path(), f.file->filename());
    if (!recording) return std::unexpected("no se pudo leer «" + f.name + "»: " + recording.error().detail);
    // Audio does not shrink: stored, it is written at the speed of the disk.
    if (auto added = zip.add_file(f.name, recording->fd.get(), recording->size); !added) return added;
  }
  return zip.finish();
}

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
  std::error_code ec;
  Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out) return std::unexpected(failure(std::system_category().message(errno)));
  auto written = write_entries(out.get(), files);
  // On the device before it takes the name: a copy taken right away is whole.
  if (written && ::fsync(out.get()) != 0) written = std::unexpected(std::system_category().message(errno));
  if (close_now(out) != 0 && written) written = std::unexpected(std::system_category().message(errno));
  if (!written) {
    fs::remove(part, ec);
    return std::unexpected(failure(written.error()));
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return std::unexpected(failure(ec.message()));
  }
  return {};
}

}  // namespace orvela::songs
