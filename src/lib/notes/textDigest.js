// How a notes panel names the text it read or saved to the core: the SHA-256 of its UTF-8 bytes,
// in lowercase hexadecimal, as the core takes it.
export async function textDigest(text) {
  const hash = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
}
