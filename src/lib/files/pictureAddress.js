// The address a file panel shows its picture from. WebKit hands every address that a picture
// loads from to the program's main thread and converts it there, so a data address of an 8 MiB
// picture (11 MB of Base64) keeps that thread busy for a good part of a second. Where the engine
// decodes Base64 itself, the bytes go into a blob and the picture loads from the blob's short
// address; elsewhere it loads from the data address itself.
// Answers { src, release }: release frees the blob once the picture is no longer shown.
const BASE64 = /^data:([^;,]*);base64,/;

export function pictureAddress(dataUrl, decode = Uint8Array.fromBase64) {
  const head = BASE64.exec(dataUrl);
  if (!head || typeof decode !== 'function') return { src: dataUrl, release() {} };
  let bytes;
  try {
    bytes = decode.call(Uint8Array, dataUrl.slice(head[0].length));
  } catch {
    return { src: dataUrl, release() {} };
  }
  const src = URL.createObjectURL(new Blob([bytes], { type: head[1] }));
  return { src, release: () => URL.revokeObjectURL(src) };
}
