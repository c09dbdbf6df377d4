// The message tables of the seven interface languages, keyed by language id.
import { messagesEn } from './messages/en.js';
import { messagesDe } from './messages/de.js';
import { messagesEs } from './messages/es.js';
import { messagesFr } from './messages/fr.js';
import { messagesIt } from './messages/it.js';
import { messagesNl } from './messages/nl.js';
import { messagesPt } from './messages/pt.js';

export { messagesEn };

export const messages = {
  en: messagesEn,
  de: messagesDe,
  es: messagesEs,
  fr: messagesFr,
  it: messagesIt,
  nl: messagesNl,
  pt: messagesPt,
};
