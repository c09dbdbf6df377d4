// Preset names and the texts with which a preset operation refuses. The bottom bar shows these
// texts as they are; the one it meets, a name taken already, is in the interface language.
import { uiText } from '../i18n/uiText.js';

const namePattern = /^[A-Za-z0-9 \t\n\r\f\v._-]+$/;

export function isValidPresetName(text) {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  return trimmed !== '' && namePattern.test(trimmed);
}

export const nameError =
  'Name darf nicht leer sein und nur Buchstaben, Ziffern, Leerzeichen, -, _ oder . enthalten.';

export const notFoundError = 'Preset nicht gefunden.';

export function duplicateNameError(name) {
  return uiText('preset.duplicateName', { name });
}
