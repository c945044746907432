import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { inflateSync } from 'node:zlib';

// Reference images: a PNG decoder for the browsers' screenshots and a comparison with a tolerance.
// Plain JavaScript, so that the browser tests and the full-stack tests share it.

/** @typedef {{ width: number, height: number, rgba: Uint8Array }} Bitmap An 8-bit RGBA image, row after row. */

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
/** @type {Record<number, number>} */
const CHANNELS_BY_COLOUR_TYPE = { 2: 3, 6: 4 };

/**
 * @param {number} left
 * @param {number} up
 * @param {number} upLeft
 */
function paeth(left, up, upLeft) {
  const estimate = left + up - upLeft;
  const [toLeft, toUp, toUpLeft] = [Math.abs(estimate - left), Math.abs(estimate - up), Math.abs(estimate - upLeft)];
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

/**
 * Decodes a PNG as the browsers' screenshots are written: 8-bit RGB or RGBA, not interlaced.
 * @param {Buffer} png
 * @returns {Bitmap}
 */
export function decodePng(png) {
  if (!png.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  /** @type {Buffer[]} */
  const data = [];
  for (let offset = 8; offset < png.length; ) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [bitDepth, colourType, , , interlace] = [body[8], body[9], body[10], body[11], body[12]];
      channels = CHANNELS_BY_COLOUR_TYPE[colourType ?? -1] ?? 0;
      if (bitDepth !== 8 || channels === 0 || interlace !== 0) {
        throw new Error(`unsupported PNG: bit depth ${bitDepth}, colour type ${colourType}, interlace ${interlace}`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const filtered = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const raw = new Uint8Array(stride * height);
  for (let row = 0; row < height; row += 1) {
    const filter = filtered[row * (stride + 1)];
    const source = row * (stride + 1) + 1;
    const target = row * stride;
    for (let index = 0; index < stride; index += 1) {
      const value = filtered[source + index] ?? 0;
      const left = index >= channels ? (raw[target + index - channels] ?? 0) : 0;
      const up = row > 0 ? (raw[target - stride + index] ?? 0) : 0;
      const upLeft = row > 0 && index >= channels ? (raw[target - stride + index - channels] ?? 0) : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter ?? -1];
      if (predicted === undefined) throw new Error(`unknown PNG filter ${filter}`);
      raw[target + index] = (value + predicted) & 0xff;
    }
  }
  if (channels === 4) return { width, height, rgba: raw };
  const rgba = new Uint8Array(width * height * 4);
  for (let pixel = 0; pixel < width * height; pixel += 1) {
    rgba.set(raw.subarray(pixel * 3, pixel * 3 + 3), pixel * 4);
    rgba[pixel * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

/**
 * @typedef {object} Tolerance
 * @property {number} channelThreshold largest difference of one channel (0 to 255) under which two pixels count as equal
 * @property {number} allowedFraction fraction of the pixels that may differ
 */

/**
 * @typedef {object} Comparison
 * @property {number} differentPixels
 * @property {number} fraction
 * @property {{ x: number, y: number, width: number, height: number } | null} bounds the smallest rectangle around every differing pixel, or null when none differs
 */

/**
 * Counts the pixels whose channels differ by more than `channelThreshold`.
 * @param {Bitmap} expected
 * @param {Bitmap} actual
 * @param {number} channelThreshold
 * @returns {Comparison}
 */
export function compareBitmaps(expected, actual, channelThreshold) {
  if (expected.width !== actual.width || expected.height !== actual.height) {
    throw new Error(`size ${actual.width}x${actual.height} differs from the reference's ${expected.width}x${expected.height}`);
  }
  let differentPixels = 0;
  let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
  for (let pixel = 0; pixel < expected.width * expected.height; pixel += 1) {
    for (let channel = 0; channel < 4; channel += 1) {
      const offset = pixel * 4 + channel;
      if (Math.abs((expected.rgba[offset] ?? 0) - (actual.rgba[offset] ?? 0)) > channelThreshold) {
        differentPixels += 1;
        const [x, y] = [pixel % expected.width, Math.floor(pixel / expected.width)];
        [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
        break;
      }
    }
  }
  return {
    differentPixels,
    fraction: differentPixels / (expected.width * expected.height),
    bounds: differentPixels === 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 },
  };
}

/**
 * Compares a fresh screenshot with the reference image at `referencePath`; on a mismatch the
 * screenshot is kept at `actualPath` for review.
 * @param {Buffer} screenshot
 * @param {string} referencePath
 * @param {string} actualPath
 * @param {Tolerance} tolerance
 * @returns {string | null} null when the screenshot matches, else a sentence describing the difference
 */
export function compareWithReference(screenshot, referencePath, actualPath, tolerance) {
  if (!existsSync(referencePath)) {
    return `no reference image at ${referencePath}; make it with QUARROW_UPDATE_REFERENCES=1`;
  }
  const comparison = compareBitmaps(decodePng(readFileSync(referencePath)), decodePng(screenshot), tolerance.channelThreshold);
  if (comparison.fraction <= tolerance.allowedFraction) return null;
  mkdirSync(dirname(actualPath), { recursive: true });
  writeFileSync(actualPath, screenshot);
  const percent = (comparison.fraction * 100).toFixed(2);
  return `${comparison.differentPixels} pixels (${percent} %) differ within ${JSON.stringify(comparison.bounds)}; the screenshot is at ${actualPath}`;
}

/**
 * With QUARROW_UPDATE_REFERENCES=1 the screenshot replaces the reference; else as compareWithReference.
 * @param {Buffer} screenshot
 * @param {string} referencePath
 * @param {string} actualPath
 * @param {Tolerance} tolerance
 * @returns {string | null}
 */
export function matchReference(screenshot, referencePath, actualPath, tolerance) {
  if (process.env.QUARROW_UPDATE_REFERENCES === '1') {
    mkdirSync(dirname(referencePath), { recursive: true });
    writeFileSync(referencePath, screenshot);
    return null;
  }
  return compareWithReference(screenshot, referencePath, actualPath, tolerance);
}
