// The settings every web view of the GTK backend starts with.
#pragma once

#include <webkit2/webkit2.h>

namespace velmorant::shell::gtk {

enum class ViewRole { interface, page };

// A new settings object, owned by the caller, with the hardware-acceleration policy of the role:
// the interface's view draws without compositing, the pages of web-page widgets keep WebKit's
// own policy (a page may need WebGL).
WebKitSettings* new_view_settings(ViewRole role);

}  // namespace velmorant::shell::gtk
