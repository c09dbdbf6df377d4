// The settings every web view of the GTK backend starts with, and the web context of the child
// views.
#pragma once

#include <webkit2/webkit2.h>

namespace velmorant::shell::gtk {

// A new settings object, owned by the caller, with the hardware-acceleration policy: every view
// draws without compositing. The interface costs less so; a page of a web-page widget that was
// composited showed, after its view had been resized a few times (a panel shown alone and back,
// fullscreen and out), a stale picture a few rows short of its view until the page repainted.
WebKitSettings* new_view_settings();

// A new web context, owned by the caller, for the child views: it keeps its website data (cookies,
// storage, caches) in `data`, the main context's own, and each of its web processes is ended by
// the engine once its memory reaches PAGE_MEMORY_KILL_THRESHOLD of `ceiling_mib` (page_memory.h).
WebKitWebContext* new_child_context(WebKitWebsiteDataManager* data, unsigned ceiling_mib);

}  // namespace velmorant::shell::gtk
