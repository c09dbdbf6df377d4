/*
 * Runs the panel through shell::on_main and sorts its outcome: a cancelled panel stays an empty
 * result, NoLocalPath is rethrown as an Error, and other exceptions pass through unchanged.
 */
#include "platform/choose_file.h"

#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::platform {

std::optional<std::string> choose_file(shell::Shell& shell, const std::string& window, const shell::FileDialog& dialog) {
  std::optional<std::string> path;
  try {
    path = shell::on_main(shell, [&] { return shell.file_dialog(window, dialog); });
  } catch (const shell::NoLocalPath& e) {
    throw Error(std::string("the chosen file has no usable path: ") + e.what());
  }
  if (!path) return std::nullopt;
  return unicode::lossy(*path);
}

}  // namespace velmorant::platform
