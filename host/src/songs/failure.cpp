#include "songs/failure.hpp"

#include "base/text.hpp"

namespace orvela::songs {

std::string text_of(const Failure& f) {
  const std::string s = utf8_lossy(f.subject);
  const std::string& d = f.detail;
  switch (f.kind) {
    case Fault::invalid_song: return "Canto no válido: " + d;
    case Fault::bad_args: return d;
    case Fault::data_dir_unresolved: return "No se pudo abrir la biblioteca de cantos: " + d;
    case Fault::folder_uncreatable: return "No se pudo crear la carpeta de la biblioteca de cantos: " + d + ".";
    case Fault::unopenable: return "No se pudo abrir la biblioteca de cantos: " + d + ".";
    case Fault::damaged_unplaced: return "No se pudo apartar la biblioteca de cantos dañada: " + d + ".";
    case Fault::newer_schema:
      return "La biblioteca de cantos es de una versión más nueva del programa; actualícelo para abrirla.";
    case Fault::backup_before_update:
      return "No se pudo hacer la copia de seguridad de la biblioteca de cantos antes de actualizarla: " + d + ".";
    case Fault::unreadable: return "No se pudo leer la biblioteca de cantos: " + d + ".";
    case Fault::song_missing: return "El canto ya no está en la biblioteca.";
    case Fault::too_many: return "Se pueden guardar como máximo " + s + " cantos de una vez.";
    case Fault::unsaved: return "No se pudieron guardar los cantos: " + d + ".";
    case Fault::undeleted: return "No se pudieron eliminar los cantos: " + d + ".";
    case Fault::not_audio:
      return "«" + s + "» no es una grabación que se pueda reproducir (MP3, OGG/Opus, M4A/AAC, FLAC o WAV).";
    case Fault::file_unreadable: return "No se pudo leer «" + s + "»" + (d.empty() ? "" : ": " + d) + ".";
    case Fault::recording_uncopied: return "No se pudo copiar la grabación «" + s + "» en la biblioteca: " + d;
    case Fault::recording_too_large: return "«" + s + "» es demasiado grande para una grabación (más de 2 GB).";
    case Fault::zip_unopenable: return "No se pudo abrir «" + s + "» como ZIP.";
    case Fault::entry_missing: return "«" + s + "» no está en «" + utf8_lossy(d) + "».";
    case Fault::entry_unreadable: return "No se pudo leer «" + s + "» de «" + utf8_lossy(d) + "».";
    case Fault::recording_invalid: return "Grabación no válida: " + s;
    case Fault::recording_unreadable: return "No se pudo leer la grabación del canto: " + d;
    case Fault::recording_gone: return "La grabación de «" + s + "» ya no está en la biblioteca.";
    case Fault::no_recording: return "El canto no tiene grabación.";
    case Fault::import_too_large: return "«" + s + "» es demasiado grande para importarlo (" + d + ").";
    case Fault::export_unwritable: return "No se pudo exportar la biblioteca de cantos: " + d + ".";
    case Fault::export_bad_name:
      return "No se pudo exportar la biblioteca de cantos: nombre de archivo no válido («" + s + "»).";
  }
  return d;
}

}  // namespace orvela::songs
