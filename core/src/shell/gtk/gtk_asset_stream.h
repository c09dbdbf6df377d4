// The body of a scheme response, read from an asset's reader as WebKit asks for it, on the
// thread that asks.
#pragma once

#include <gio/gio.h>

#include "shell/shell.h"

namespace velmorant::shell::gtk {

// A new input stream over the reader (the caller owns the reference).
GInputStream* asset_stream(std::function<size_t(char* out, size_t n)> read);

}  // namespace velmorant::shell::gtk
