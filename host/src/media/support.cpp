#include "media/support.hpp"

#include <mutex>

#include <gst/gst.h>

#include "base/handle.hpp"

namespace orvela::media {

namespace {

void free_features(GList* list) { gst_plugin_feature_list_free(list); }
using FeatureList = Handle<GList*, free_features>;
using CapsPtr = Handle<GstCaps*, gst_caps_unref>;

}  // namespace

nlohmann::ordered_json to_json(const MediaSupport& support) {
  return {{"audioOutput", support.audio_output}, {"mp3", support.mp3}};
}

void init_gstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

bool mp3_decodable() {
  const FeatureList decoders(gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL));
  const CapsPtr mp3(gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3"));
  const FeatureList usable(gst_element_factory_list_filter(decoders.get(), mp3.get(), GST_PAD_SINK, FALSE));
  return usable.get() != nullptr;
}

}  // namespace orvela::media
