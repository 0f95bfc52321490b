#include "audio_pack/failure.hpp"

namespace orvela::audio_pack {

std::string text_of(const Failure& f) {
  const std::string& s = f.subject;
  const std::string& d = f.detail;
  switch (f.kind) {
    case Fault::busy: return "Ya hay una descarga o importacion de audios en curso.";
    case Fault::cancelled: return "Operación cancelada.";
    case Fault::data_dir_unresolved: return "No se pudo resolver app_data_dir: " + d;
    case Fault::data_dir_uncreatable: return "No se pudo crear directorio de datos: " + d;
    case Fault::zip_missing: return "El archivo ZIP seleccionado no existe.";
    case Fault::zip_unopenable: return "No se pudo abrir el archivo ZIP: " + d;
    case Fault::zip_invalid: return "Archivo ZIP invalido: " + d;
    case Fault::zip_deflate64:
      return "El paquete usa la compresión Deflate64, que no se puede leer. Vuelva a comprimirlo como ZIP estándar "
             "(Deflate) e impórtelo de nuevo.";
    case Fault::zip_no_tracks: return "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/.";
    case Fault::zip_entry_unreadable: return "Error leyendo entrada #" + s + " del ZIP: " + d;
    case Fault::folder_uncreatable: return "Error creando carpeta " + s + ": " + d;
    case Fault::temporary_uncreatable: return "Error creando temporal " + s + ": " + d;
    case Fault::track_unwritable: return "Error escribiendo " + s + ": " + d;
    case Fault::track_unsaved: return "Error guardando " + s + ": " + d;
    case Fault::track_unsynced: return "Error sincronizando " + s + ": " + d;
    case Fault::worker_lost: return "Fallo tarea de extraccion: " + d;
    case Fault::url_refused: return "URL de descarga no permitida (debe usar HTTPS).";
    case Fault::http_client_unusable: return "Error iniciando cliente HTTP: " + d;
    case Fault::unreachable: return "Error al conectar con " + s + ": " + d;
    case Fault::http_status: return "El servidor respondio HTTP " + s + " " + d;
    case Fault::download_interrupted: return "Descarga interrumpida: " + d;
    case Fault::download_cut_short:
      return "Descarga interrumpida: la descarga se cortó antes de terminar; llegaron " + s + " MB" +
             (d.empty() ? " y el archivo quedó incompleto." : " de " + d + " MB.");
    case Fault::download_file_unusable: return "Error creando archivo temporal: " + d;
    case Fault::download_unwritable: return "Error escribiendo descarga en disco: " + d;
    case Fault::download_unfinished: return "Error finalizando escritura del ZIP: " + d;
    case Fault::download_unplaced: return "Error preparando ZIP descargado: " + d;
    case Fault::no_local_tracks: return "Audios locales no disponibles";
    case Fault::bad_track_name: return "Nombre de archivo invalido";
    case Fault::track_not_found: return "Archivo no encontrado: " + s;
    case Fault::track_unreadable: return "Error leyendo pista de audio " + s + ": " + d;
    case Fault::track_too_large:
      return "La pista " + s + " es demasiado grande para ser una pista de himno (" + d + "; como máximo 100 MB).";
  }
  return d;
}

}  // namespace orvela::audio_pack
