// The lookup every component gets its texts through: the current language's table, then
// English, then the key itself, so a missing text shows but never breaks a view.
import { localeState } from './localeState.svelte.js';
import { messages, messagesEn } from './messages.js';

export function lookupMessage(table, key) {
  let value = table;
  for (const part of key.split('.')) {
    if (value === null || typeof value !== 'object' || !Object.hasOwn(value, part)) return undefined;
    value = value[part];
  }
  return typeof value === 'string' ? value : undefined;
}

export function uiText(key, params) {
  const text =
    lookupMessage(messages[localeState.id], key) ?? lookupMessage(messagesEn, key) ?? key;
  if (!params) return text;
  let filled = text;
  for (const [name, value] of Object.entries(params)) {
    filled = filled.split(`{${name}}`).join(String(value));
  }
  return filled;
}
