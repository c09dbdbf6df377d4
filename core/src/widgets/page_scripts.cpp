/*
 * Builds JavaScript texts that are run inside child web views. Two of them add a style element to
 * the page and retry while the document has no element to hold it; the third sets a reload timer.
 * The pop-up script is constant, while the others are assembled from the caller's values.
 */
#include "widgets/page_scripts.h"

#include "lib/json.h"

namespace velmorant::widgets {

// The attribute selectors match any part of an id or class, ignoring case, so "ImageModal" is
// hidden by [class*=modal i]. The overflow rule is there because pages often lock scrolling while
// a dialog is open.
const std::string_view POPUP_HIDING_SCRIPT =
    "!function(){var c='"
    "#onetrust-banner-sdk,#onetrust-consent-sdk,.onetrust-pc-dark-filter,"
    "#CybotCookiebotDialog,#CybotCookiebotDialogBodyUnderlay,.qc-cmp2-container,"
    "#qc-cmp2-container,.qc-cmp-cleanslate,#didomi-host,.didomi-popup-open,"
    ".didomi-consent-popup-backdrop,[id*=usercentrics i],[class*=usercentrics i],"
    "#cmpwrapper,#truste-consent-track,#trustarc-banner-overlay,.truste_overlay,"
    ".truste_box_overlay,.cc-window,.cc-banner,#cookie-law-info-bar,.cli-bar-popup,"
    "#cmplz-cookiebanner-container,.cmplz-cookiebanner,#BorlabsCookieBox,#buorg,"
    "[id*=cookie-consent i],[class*=cookie-consent i],[id*=cookie-banner i],"
    "[class*=cookie-banner i],[id*=cookie-notice i],[class*=cookie-notice i],"
    "[id*=gdpr-consent i],[class*=gdpr-consent i],[id*=gdpr-banner i],"
    "[class*=gdpr-banner i],[id*=outdated-browser i],[class*=outdated-browser i],"
    "[id*=browser-warning i],[class*=browser-warning i],[id*=unsupported-browser i],"
    "[class*=unsupported-browser i],[id*=browser-update i],[class*=browser-update i],"
    "[role=dialog],[role=alertdialog],[aria-modal=true],[id*=modal i],"
    "[class*=modal i],[id*=overlay i],[class*=overlay i],[id*=popup i],"
    "[class*=popup i],[id*=lightbox i],[class*=lightbox i]"
    "{display:none!important}html,body{overflow:auto!important}';"
    "function a(){var p=document.head||document.documentElement;if(!p)return setTimeout(a,0);"
    "var s=document.createElement('style');s.textContent=c;p.appendChild(s)}a()}()";

// The thumb goes into the CSS unescaped, which is why scrollbar_key limits its characters
// beforehand. Json::dump then quotes the finished CSS as a JavaScript string.
std::string scrollbar_script(std::string_view mode, std::string_view thumb) {
  std::string m(mode), t(thumb);
  std::string css = ":root{color-scheme:" + m + "!important}" +
                    "*{scrollbar-width:thin;scrollbar-color:" + t + " transparent}" +
                    "::-webkit-scrollbar{width:10px!important;height:10px!important}" +
                    "::-webkit-scrollbar-track{background:transparent!important}" +
                    "::-webkit-scrollbar-corner{background:transparent!important}" +
                    "::-webkit-scrollbar-thumb{background:" + t +
                    "!important;border-radius:6px!important;border:2px solid transparent!important;"
                    "background-clip:padding-box!important}";
  // place() can run repeatedly: it finds its element by id, rewrites the text only if it differs,
  // and moves the element back to the end of its host, where it wins over earlier rules of equal
  // weight. The later calls catch styles that the page adds while loading.
  return "(function(){var css=" + Json(css).dump() + ",id=" + Json(SCROLLBAR_STYLE_ID).dump() + ";" +
         "function place(){var host=document.head||document.documentElement;"
         "if(!host){setTimeout(place,0);return}"
         "var s=document.getElementById(id);"
         "if(!s){s=document.createElement('style');s.id=id}"
         "if(s.textContent!==css)s.textContent=css;"
         "if(s.parentNode!==host||host.lastChild!==s)host.appendChild(s)}"
         "place();"
         "document.addEventListener('DOMContentLoaded',place);"
         "window.addEventListener('load',place);"
         "setTimeout(place,1200);setTimeout(place,4000)})();";
}

// The period is in milliseconds; create_view passes 300000 for five minutes.
std::string reload_script(uint64_t period_ms) {
  return "setTimeout(function(){location.reload();}," + std::to_string(period_ms) + ");";
}

}  // namespace velmorant::widgets
