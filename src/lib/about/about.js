// Helpers of the About drawer: the machine identity in readable groups and the maker's site.
import { openUrl } from '../ipc/index.js';
import { makerSiteUrl } from './deployment.js';

/** Cuts a text longer than four characters into groups of four from the left, joined by "-". */
export function groupSerial(text) {
  if (text.length <= 4) return text;
  return text.match(/.{1,4}/gsu).join('-');
}

/** Shows the maker's web site in the default browser; a failure only reaches the console. */
export function openMakerSite() {
  return openUrl(makerSiteUrl).catch((e) => console.warn('open url failed', e));
}
