#include "bible/failure.hpp"

namespace orvela::bible {

namespace {

std::string count_text(std::size_t n, const char* one, const char* many) {
  std::string out = std::to_string(n);
  out += ' ';
  out += n == 1 ? one : many;
  return out;
}

}  // namespace

std::string text_of(const Failure& f) {
  const std::string& s = f.subject;
  const std::string& d = f.detail;
  const std::string bible = "La Biblia " + f.version;
  switch (f.kind) {
    case Fault::reference_missing: return "Falta la referencia del pasaje.";
    case Fault::reference_too_long: return "La referencia es demasiado larga.";
    case Fault::reference_too_many_parts:
      return "La referencia tiene demasiadas partes (el máximo es " + std::to_string(f.count) + ").";
    case Fault::reference_invalid: return "La referencia «" + s + "» no es válida.";
    case Fault::book_unknown: return "El libro «" + s + "» no existe.";
    case Fault::book_not_in_bible: return s + " no está en la Biblia " + f.version + ".";
    case Fault::chapter_out_of_range:
      return s + " tiene " + count_text(f.count, "capítulo", "capítulos") + ": no hay capítulo " + d + ".";
    case Fault::verse_out_of_range:
      return s + " tiene " + count_text(f.count, "versículo", "versículos") + ": no hay versículo " + d + ".";
    case Fault::chapter_without_verses: return s + " no tiene versículos.";
    case Fault::ends_before_start: return "El final del pasaje (" + s + ") va antes de su comienzo (" + d + ").";
    case Fault::passage_too_long:
      return "El pasaje es demasiado largo: el máximo es " + std::to_string(f.count) + " versículos.";
    case Fault::not_installed: return "La Biblia «" + s + "» no está instalada.";
    case Fault::unknown_format:
      return bible + " está en un formato que este programa no sabe leer" + (d.empty() ? "" : " (" + d + ")") + ".";
    case Fault::locked: return bible + " está cifrada: falta su clave de desbloqueo.";
    case Fault::damaged_file: return "El archivo " + s + " de la Biblia " + f.version + " está dañado o incompleto.";
    case Fault::wrong_key_or_damaged:
      return bible + " no se pudo leer: su clave de desbloqueo no es la correcta o el archivo " + s + " está dañado.";
    case Fault::no_text: return bible + " no trae el texto de " + s + ".";
    case Fault::key_moved: return bible + " no pudo situarse en " + s + ".";
  }
  return "Error leyendo la Biblia.";
}

}  // namespace orvela::bible
