// A small black-and-white PNG of bars made from a text, standing in for the
// barcode pictures the cloud draws.
import { crc32, deflateSync } from 'node:zlib';

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

export function barsPng(text, height = 40) {
  const bits = [...Buffer.from(String(text), 'utf8')].flatMap((byte) => [1, ...Array.from({ length: 8 }, (_, i) => (byte >> (7 - i)) & 1), 0]);
  const width = bits.length * 2;
  const row = Buffer.alloc(1 + width);
  bits.forEach((bit, i) => {
    const shade = bit ? 0 : 255;
    row[1 + 2 * i] = shade;
    row[2 + 2 * i] = shade;
  });
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 0; // greyscale
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
