#pragma once
// What the web view's player can do on this machine, asked of GStreamer, which plays the page's
// audio element: whether a sound output exists, and whether an MP3 track can be decoded.

#include <nlohmann/json.hpp>

namespace orvela::media {

struct MediaSupport {
  bool audio_output = false;
  bool mp3 = false;
  bool operator==(const MediaSupport&) const = default;
};

// {"audioOutput": …, "mp3": …}, as the page receives it.
nlohmann::ordered_json to_json(const MediaSupport& support);

// Starts GStreamer once; any thread. The first call reads (or builds) its plugin registry.
void init_gstreamer();

// A decoder of MPEG-1 layer III that GStreamer picks by itself (ranked at least marginal), as the
// web view's player picks one. GStreamer started.
bool mp3_decodable();

}  // namespace orvela::media
