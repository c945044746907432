// Packs square PNG images into one Windows icon file (.ico), each image kept as PNG.
// Usage: node pack_ico.mjs <output.ico> <image.png>...

import { readFileSync, writeFileSync } from 'node:fs';

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const HEADER_BYTES = 6;
const ENTRY_BYTES = 16;

/** The width of a PNG image, from its header chunk; it must be square and at most 256 pixels. */
function squareSize(png, name) {
  if (png.length < 24 || !png.subarray(0, 8).equals(PNG_SIGNATURE)) throw new Error(`${name} is not a PNG image`);
  const width = png.readUInt32BE(16);
  if (width !== png.readUInt32BE(20) || width < 1 || width > 256) {
    throw new Error(`${name} is not a square image of 1 to 256 pixels`);
  }
  return width;
}

/** The icon file of `images`, PNG buffers each named for messages. */
export function packIcon(images) {
  const header = Buffer.alloc(HEADER_BYTES);
  header.writeUInt16LE(1, 2); // an icon
  header.writeUInt16LE(images.length, 4);
  let offset = HEADER_BYTES + ENTRY_BYTES * images.length;
  const entries = images.map(({ name, png }) => {
    const size = squareSize(png, name);
    const entry = Buffer.alloc(ENTRY_BYTES);
    entry.writeUInt8(size % 256, 0); // 256 is written as 0
    entry.writeUInt8(size % 256, 1);
    entry.writeUInt16LE(1, 4); // planes
    entry.writeUInt16LE(32, 6); // bits per pixel
    entry.writeUInt32LE(png.length, 8);
    entry.writeUInt32LE(offset, 12);
    offset += png.length;
    return entry;
  });
  return Buffer.concat([header, ...entries, ...images.map(({ png }) => png)]);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [output, ...inputs] = process.argv.slice(2);
  if (!output || inputs.length === 0) {
    console.error('usage: node pack_ico.mjs <output.ico> <image.png>...');
    process.exit(2);
  }
  writeFileSync(output, packIcon(inputs.map((name) => ({ name, png: readFileSync(name) }))));
}
