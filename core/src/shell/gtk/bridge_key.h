// The key of the invoke bridge: made anew at each start, handed to the program's own page alone,
// and carried by every command message that page sends.
#pragma once

#include <string>

#include "lib/json.h"

namespace velmorant::shell::gtk {

// 32 random bytes as 64 lowercase hexadecimal digits. Throws Error when no random bytes come.
std::string new_bridge_key();
// Whether the message's `key` member is a text equal to the key, compared in a time that does not
// tell how much of it was right.
bool carries_key(const Json& message, const std::string& key);

}  // namespace velmorant::shell::gtk
