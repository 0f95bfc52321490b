#include "media/outputs.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include <gst/gst.h>

#include "base/handle.hpp"
#include "media/support.hpp"

namespace orvela::media {

namespace {

constexpr std::chrono::seconds kRetry{5};

void unref(gpointer object) { gst_object_unref(object); }
using MonitorPtr = Handle<GstDeviceMonitor*, unref>;
using BusPtr = Handle<GstBus*, unref>;
void free_devices(GList* list) { g_list_free_full(list, unref); }
using DeviceList = Handle<GList*, free_devices>;

}  // namespace

OutputWatch::OutputWatch(std::function<void(bool)> changed)
    : changed_(std::move(changed)), thread_([this](const std::stop_token& stop) { run(stop); }) {}

OutputWatch::~OutputWatch() {
  thread_.request_stop();
  woken_.notify_all();
}

void OutputWatch::wake() {
  {
    const std::lock_guard lock(mutex_);
    pending_ = true;
  }
  woken_.notify_all();
}

void OutputWatch::run(const std::stop_token& stop) {
  init_gstreamer();
  const MonitorPtr monitor(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), "Audio/Sink", nullptr);
  // Devices coming and going only wake this thread; it looks at the whole list itself.
  const BusPtr bus(gst_device_monitor_get_bus(monitor.get()));
  gst_bus_set_sync_handler(
      bus.get(),
      [](GstBus*, GstMessage*, gpointer self) -> GstBusSyncReply {
        static_cast<OutputWatch*>(self)->wake();
        return GST_BUS_DROP;
      },
      this, nullptr);

  bool started = false;
  std::optional<bool> told;
  while (!stop.stop_requested()) {
    if (!started) started = gst_device_monitor_start(monitor.get()) != FALSE;
    const DeviceList devices(started ? gst_device_monitor_get_devices(monitor.get()) : nullptr);
    const bool any = devices.get() != nullptr;
    if (started && !any) {
      // A provider whose server went away finds no new one by itself: it starts again later.
      gst_device_monitor_stop(monitor.get());
      started = false;
    }
    if (told != any) {
      told = any;
      changed_(any);
    }
    std::unique_lock lock(mutex_);
    woken_.wait_for(lock, stop, kRetry, [this] { return pending_; });
    pending_ = false;
  }
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  if (started) gst_device_monitor_stop(monitor.get());
}

}  // namespace orvela::media
