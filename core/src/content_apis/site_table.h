// The built-in table of news sites: a host (lower case, no scheme, no "www.") and, for a few
// paths on it, the site's feed address.
#pragma once

#include <string_view>
#include <vector>

namespace velmorant::content_apis {

struct SiteRoute {
  std::string_view path;  // "" for the bare host
  std::string_view feed;
};

struct SiteEntry {
  std::string_view host;
  std::vector<SiteRoute> routes;
};

const std::vector<SiteEntry>& site_table();

}  // namespace velmorant::content_apis
