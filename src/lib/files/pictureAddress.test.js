import { describe, expect, it } from 'vitest';
import { resolveObjectURL } from 'node:buffer';
import { pictureAddress } from './pictureAddress.js';

const decode = (b64) => Uint8Array.from(Buffer.from(b64, 'base64'));
const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 255]);
const dataUrl = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;

describe('pictureAddress', () => {
  it('serves the picture from a blob of its bytes and type until released', async () => {
    for (const type of ['image/png', 'image/svg+xml']) {
      const picture = pictureAddress(dataUrl(type, png), decode);
      expect(picture.src.startsWith('blob:')).toBe(true);
      const blob = resolveObjectURL(picture.src);
      expect(blob.type).toBe(type);
      expect(Buffer.from(await blob.arrayBuffer())).toEqual(png);
      picture.release();
      expect(resolveObjectURL(picture.src)).toBeUndefined();
    }
  });

  it('keeps the data address where it cannot decode it', () => {
    const cases = [
      [dataUrl('image/png', png), undefined],
      ['data:image/svg+xml,<svg/>', decode],
      ['data:image/png;base64,@@@', () => { throw new SyntaxError('not Base64'); }],
      ['', decode],
    ];
    for (const [url, decoder] of cases) {
      const picture = pictureAddress(url, decoder);
      expect(picture.src).toBe(url);
      picture.release();
    }
  });
});
