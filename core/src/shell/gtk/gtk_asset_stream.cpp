#include "shell/gtk/gtk_asset_stream.h"

#include <exception>

namespace velmorant::shell::gtk {
namespace {

struct AssetStream {
  GInputStream parent;
  std::function<size_t(char*, size_t)>* read;
};
struct AssetStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(AssetStream, asset_stream_object, G_TYPE_INPUT_STREAM)

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<AssetStream*>(stream);
  try {
    return static_cast<gssize>((*self->read)(static_cast<char*>(buffer), count));
  } catch (const std::exception& e) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    return -1;
  }
}

// WebKit reads asynchronously. A piece decompresses in far less time than GIO's default (the
// same read on a thread of its pool, and back) takes to hand it over, so it is read at once and
// the answer comes on the next turn of the main loop.
void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  GError* error = nullptr;
  gssize n = read_fn(stream, buffer, count, cancellable, &error);
  if (n < 0) g_task_return_error(task, error);
  else g_task_return_int(task, n);
  g_object_unref(task);
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void finalize(GObject* object) {
  delete reinterpret_cast<AssetStream*>(object)->read;
  G_OBJECT_CLASS(asset_stream_object_parent_class)->finalize(object);
}

void asset_stream_object_class_init(AssetStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_fn;
  G_INPUT_STREAM_CLASS(klass)->read_async = read_async;
  G_INPUT_STREAM_CLASS(klass)->read_finish = read_finish;
}

void asset_stream_object_init(AssetStream* self) { self->read = nullptr; }

}  // namespace

GInputStream* asset_stream(std::function<size_t(char* out, size_t n)> read) {
  auto* self = static_cast<AssetStream*>(g_object_new(asset_stream_object_get_type(), nullptr));
  self->read = new std::function<size_t(char*, size_t)>(std::move(read));
  return G_INPUT_STREAM(self);
}

}  // namespace velmorant::shell::gtk
