#include "shell/part_stream.hpp"

#include <algorithm>

namespace {

// A GObject type of this file only: the base stream and how many of its bytes are left to give.
G_DECLARE_FINAL_TYPE(OrvelaPartStream, orvela_part_stream, ORVELA, PART_STREAM, GFilterInputStream)

struct _OrvelaPartStream {
  GFilterInputStream parent_instance;
  guint64 left;
};

G_DEFINE_TYPE(OrvelaPartStream, orvela_part_stream, G_TYPE_FILTER_INPUT_STREAM)

GInputStream* base_of(GInputStream* stream) {
  return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
}

gsize clamp(OrvelaPartStream* self, gsize count) { return static_cast<gsize>(std::min<guint64>(count, self->left)); }

gssize part_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = ORVELA_PART_STREAM(stream);
  if (self->left == 0) return 0;
  const gssize n = g_input_stream_read(base_of(stream), buffer, clamp(self, count), cancellable, error);
  if (n > 0) self->left -= static_cast<guint64>(n);
  return n;
}

void base_read_done(GObject* base, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  GError* error = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(base), result, &error);
  if (n < 0) {
    g_task_return_error(task, error);
  } else {
    ORVELA_PART_STREAM(g_task_get_source_object(task))->left -= static_cast<guint64>(n);
    g_task_return_int(task, n);
  }
  g_object_unref(task);
}

// Asynchronous reads go to the base stream's own, so the file is read as a whole answer's is.
void part_read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                     GAsyncReadyCallback callback, gpointer data) {
  auto* self = ORVELA_PART_STREAM(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  if (self->left == 0) {
    g_task_return_int(task, 0);
    g_object_unref(task);
    return;
  }
  g_input_stream_read_async(base_of(stream), buffer, clamp(self, count), priority, cancellable, base_read_done, task);
}

gssize part_read_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void orvela_part_stream_class_init(OrvelaPartStreamClass* klass) {
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = part_read;
  stream->read_async = part_read_async;
  stream->read_finish = part_read_finish;
}

void orvela_part_stream_init(OrvelaPartStream* self) { self->left = 0; }

}  // namespace

namespace orvela::shell {

GObjectPtr<GInputStream> limited_stream(GInputStream* base, std::uint64_t limit) {
  auto* stream = ORVELA_PART_STREAM(g_object_new(orvela_part_stream_get_type(), "base-stream", base, nullptr));
  stream->left = limit;
  return GObjectPtr<GInputStream>(G_INPUT_STREAM(stream));
}

}  // namespace orvela::shell
