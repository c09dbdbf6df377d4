// Pages of our scheme run only where the program's own page frames them. Every frame of the main
// view shares its origin with that page once it shows one of our addresses, local storage
// included, so a page framed elsewhere (inside a foreign frame, or a foreign frame that sent
// itself to one of our addresses) would start the interface a second time beside the real one.
// The check runs as the document's root element is made, before anything inside it is parsed or
// run: such a document's load is stopped there, and it stays an empty root.
#include <string>

#include "shell/gtk/gtk_state.h"

namespace velmorant::shell::gtk {
namespace {

// Ours: the top frame itself, or a frame of the top frame whose element asks for this very
// address. The parent's frame element is out of reach when the parent is another origin.
constexpr const char* FRAME_GUARD =
    "(() => {"
    "  if (window === window.top) return;"
    "  let framedByUs = false;"
    "  try {"
    "    framedByUs = window.parent === window.top && !!window.frameElement &&"
    "      window.frameElement.src === window.location.href;"
    "  } catch (e) {}"
    "  if (framedByUs) return;"
    "  window.stop();"
    "})();";

}  // namespace

void install_frame_guard(WebKitUserContentManager* manager) {
  const std::string own_page = std::string(ORIGIN) + "/*";
  const char* own_pages[] = {own_page.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(FRAME_GUARD, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace velmorant::shell::gtk
