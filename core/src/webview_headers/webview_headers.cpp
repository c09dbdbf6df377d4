#include "webview_headers/webview_headers.h"

#include "lib/log.h"
#include "lib/text.h"

namespace velmorant::webview_headers {

void load(shell::Shell& shell, const std::string& label, const std::string& address,
          const req_headers::Headers& headers) {
  shell::on_main(shell, [&] {
    if (!shell.has_webview(label)) throw Error("webview not found: " + label);
    try {
      shell.load_with_headers(label, address, headers);
    } catch (const Error&) {
      // The shell's text is not passed on: it may describe the request, never the header values.
      log::warn(TARGET, "request headers: " + text::quoted(address) + " is not a URL WebKit accepts");
    }
  });
}

}  // namespace velmorant::webview_headers
