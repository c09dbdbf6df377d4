// The size of a command message, measured in the JavaScript context WebKit hands it over in,
// before the message is converted to text: a message too large is refused unread.
#pragma once

#include <jsc/jsc.h>

namespace velmorant::shell::gtk {

// Whether the message's JSON text, counted until it passes `limit` (a string as its UTF-16
// length), stays within it. Where the measuring function cannot be made, every message is within.
bool within_limit(JSCValue* message, double limit);

}  // namespace velmorant::shell::gtk
