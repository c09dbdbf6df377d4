// The settings every web view of the GTK backend starts with.
#pragma once

#include <webkit2/webkit2.h>

namespace velmorant::shell::gtk {

// A new settings object, owned by the caller, with the hardware-acceleration policy: every view
// draws without compositing. The interface costs less so; a page of a web-page widget that was
// composited showed, after its view had been resized a few times (a panel shown alone and back,
// fullscreen and out), a stale picture a few rows short of its view until the page repainted.
WebKitSettings* new_view_settings();

}  // namespace velmorant::shell::gtk
