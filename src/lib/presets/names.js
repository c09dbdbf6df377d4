// Preset names and the texts with which a preset operation refuses. The bottom bar shows these
// texts as they are.
const namePattern = /^[A-Za-z0-9 \t\n\r\f\v._-]+$/;

export function isValidPresetName(text) {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  return trimmed !== '' && namePattern.test(trimmed);
}

export const nameError =
  'Name darf nicht leer sein und nur Buchstaben, Ziffern, Leerzeichen, -, _ oder . enthalten.';

export const notFoundError = 'Preset nicht gefunden.';

export function duplicateNameError(name) {
  return 'Ein Preset mit dem Namen "' + name + '" existiert bereits.';
}
