#pragma once
// What the tests expect, written once: the application identifier, the rendition folders and the
// exact texts the host promises. The tests spell them out instead of reading the product's own
// constants, so a changed text fails a test.

namespace orvela::test {

inline constexpr const char* kAppId = "org.orvela.Zorvana";
inline constexpr const char* kRenditions[] = {"cantado", "instrumental", "acapella"};

inline constexpr const char* kBusy = "Ya hay una descarga o importacion de audios en curso.";
inline constexpr const char* kRefusedUrl = "URL de descarga no permitida (debe usar HTTPS).";
inline constexpr const char* kZipMissing = "El archivo ZIP seleccionado no existe.";
inline constexpr const char* kNoTracks =
    "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/.";
inline constexpr const char* kNoSpace = ": No space left on device";

}  // namespace orvela::test
