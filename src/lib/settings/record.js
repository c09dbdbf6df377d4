/** Whether a value read from a document is an object with members (not null, not a list). */
export function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}
