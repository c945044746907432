// Pixels of the screen as the X server shows them, read from the XWD file that Xvfb keeps with
// -fbdir (tests/support/xvfb.mjs, framebufferFolder), and written out as PPM images.

import { closeSync, openSync, readSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const HEADER_FIELDS = 25;
const COLOUR_ENTRY_BYTES = 12;

function read(file, length, position) {
  const bytes = Buffer.alloc(length);
  readSync(file, bytes, 0, length, position);
  return bytes;
}

/** `{ width, height, rgb }` of `region` ({ x, y, width, height }) of screen 0, rgb 3 bytes a pixel. */
export function readScreenRegion(framebufferFolder, region) {
  const file = openSync(join(framebufferFolder, 'Xvfb_screen0'), 'r');
  try {
    const header = read(file, HEADER_FIELDS * 4, 0);
    const field = (index) => header.readUInt32BE(index * 4); // the header is big-endian
    const [headerSize, screenWidth, screenHeight, byteOrder] = [field(0), field(4), field(5), field(7)];
    const [bitsPerPixel, bytesPerLine, colourEntries] = [field(11), field(12), field(19)];
    if (bitsPerPixel !== 32) throw new Error(`expected 32 bits per pixel, the screen has ${bitsPerPixel}`);
    if (region.x < 0 || region.y < 0 || region.x + region.width > screenWidth || region.y + region.height > screenHeight) {
      throw new Error(`region ${JSON.stringify(region)} is off the ${screenWidth}x${screenHeight} screen`);
    }
    const pixels = headerSize + colourEntries * COLOUR_ENTRY_BYTES;
    const rgb = new Uint8Array(region.width * region.height * 3);
    for (let row = 0; row < region.height; row += 1) {
      const line = read(file, region.width * 4, pixels + (region.y + row) * bytesPerLine + region.x * 4);
      for (let column = 0; column < region.width; column += 1) {
        const value = byteOrder === 0 ? line.readUInt32LE(column * 4) : line.readUInt32BE(column * 4); // 0: LSBFirst
        const target = (row * region.width + column) * 3;
        rgb[target] = (value >> 16) & 0xff;
        rgb[target + 1] = (value >> 8) & 0xff;
        rgb[target + 2] = value & 0xff;
      }
    }
    return { width: region.width, height: region.height, rgb };
  } finally {
    closeSync(file);
  }
}

/** Whether two images of one size show the same pixels. */
export const samePixels = (a, b) => Buffer.compare(Buffer.from(a.rgb.buffer), Buffer.from(b.rgb.buffer)) === 0;

/** Writes `image` ({ width, height, rgb }) as a binary PPM file. */
export function writePpm(path, image) {
  writeFileSync(path, Buffer.concat([Buffer.from(`P6\n${image.width} ${image.height}\n255\n`), image.rgb]));
}
