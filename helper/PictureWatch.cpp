#include "helper/PictureWatch.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace dvk {

namespace {

gboolean OnSizePrepared(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto& watch = *static_cast<PictureWatch*>(data);
  if (count < 3) return TRUE;
  GObject* loader = static_cast<GObject*>(g_value_get_object(&values[0]));
  const int64_t width = g_value_get_int(&values[1]), height = g_value_get_int(&values[2]);
  if (width <= 0 || height <= 0) return TRUE;  // nothing to allocate
  if (width * height > watch.pixelsLeft) {
    watch.refused = true;
    // Emission hooks run before the loader fixes its size, so this still counts.
    if (GDK_IS_PIXBUF_LOADER(loader)) gdk_pixbuf_loader_set_size(GDK_PIXBUF_LOADER(loader), 0, 0);
  } else {
    watch.pixelsLeft -= width * height;
  }
  return TRUE;  // stay hooked
}

// Like gdk_pixbuf_get_file_info: the size is all that is wanted.
void OnProbeSize(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  *static_cast<int64_t*>(data) = int64_t(width) * int64_t(height);
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

constexpr size_t kProbeChunk = 4096;

}  // namespace

int64_t AnnouncedPixels(const uint8_t* bytes, size_t size, const std::string& mime) {
  GError* err = nullptr;
  GdkPixbufLoader* loader =
      mime.empty() ? gdk_pixbuf_loader_new() : gdk_pixbuf_loader_new_with_mime_type(mime.c_str(), &err);
  if (err) g_error_free(err);
  if (!loader) return -1;
  int64_t pixels = -1;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnProbeSize), &pixels);
  bool open = true;
  for (size_t at = 0; open && at < size && pixels < 0; at += kProbeChunk) {
    const size_t n = size - at < kProbeChunk ? size - at : kProbeChunk;
    open = gdk_pixbuf_loader_write(loader, bytes + at, n, nullptr);  // closed when it fails
  }
  // Some decoders (SVG, TIFF) read only once they have everything.
  if (open) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return pixels;
}

bool StartPictureWatch(PictureWatch& watch, int64_t budgetPixels) {
  StopPictureWatch(watch);
  watch.pixelsLeft = budgetPixels;
  watch.refused = false;
  // Signals of a class exist once the class is; the loaders keep it alive later.
  gpointer cls = g_type_class_ref(GDK_TYPE_PIXBUF_LOADER);
  watch.signal = g_signal_lookup("size-prepared", GDK_TYPE_PIXBUF_LOADER);
  if (watch.signal != 0)
    watch.hook = g_signal_add_emission_hook(watch.signal, 0, OnSizePrepared, &watch, nullptr);
  g_type_class_unref(cls);
  return watch.hook != 0;
}

void StopPictureWatch(PictureWatch& watch) {
  if (watch.hook != 0) g_signal_remove_emission_hook(watch.signal, watch.hook);
  watch.hook = 0;
}

}  // namespace dvk
