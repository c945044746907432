// Whether turning hardware acceleration off changes the look: screenshots of the sign-in card as the
// X server shows it, with the web view's default acceleration policy and with acceleration off,
// compared pixel by pixel; and a fixture laid over the page (stripes seen plainly, through a
// backdrop-filter blur and under a filter blur) that tells whether each blur is drawn. The images
// are left in the output folder as PPM files.
// Usage: node look_check.mjs <quarrow_bench_app built with QUARROW_AUTOMATION> <output folder>

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readView } from '../tests/fullstack/app_page.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { startDriver } from '../tests/support/webdriver.mjs';
import { windowGeometry } from '../tests/support/x11.mjs';
import { startBenchDesktop } from './bench_desktop.mjs';
import { readScreenRegion, writePpm } from './framebuffer.mjs';

const [benchApp, outputFolder] = process.argv.slice(2);
if (!outputFolder) {
  console.error('usage: node look_check.mjs <quarrow_bench_app built with QUARROW_AUTOMATION> <output folder>');
  process.exit(2);
}
const ACCELERATIONS = ['default', 'never'];
const CELLS = ['plain stripes', 'backdrop-filter: blur(8px)', 'filter: blur(5px)'];

// Three columns over the whole page: black and white stripes, seen plainly, through a backdrop
// blur and drawn blurred. Resolves once two frames have been drawn with it.
const ADD_FIXTURE = `
  const done = arguments[arguments.length - 1];
  const stripes = 'repeating-linear-gradient(90deg, #000 0 3px, #fff 3px 6px)';
  const fixture = document.createElement('div');
  fixture.id = 'look-check-fixture';
  fixture.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:grid;grid-template-columns:1fr 1fr 1fr;background:' + stripes;
  const plain = document.createElement('div');
  const backdrop = document.createElement('div');
  backdrop.style.cssText = 'backdrop-filter:blur(8px);-webkit-backdrop-filter:blur(8px)';
  const blurred = document.createElement('div');
  blurred.style.cssText = 'filter:blur(5px);background:' + stripes;
  fixture.append(plain, backdrop, blurred);
  document.body.append(fixture);
  requestAnimationFrame(() => requestAnimationFrame(() => done(null)));`;

// Share of the pixels that are neither near black nor near white: blurred stripes are grey.
function greyShare(image) {
  let grey = 0;
  for (let i = 0; i < image.rgb.length; i += 3) {
    const level = (image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2]) / 3;
    if (level > 40 && level < 215) grey += 1;
  }
  return grey / (image.rgb.length / 3);
}

function columns(image) {
  const width = Math.floor(image.width / 3);
  return CELLS.map((_, index) => {
    const rgb = new Uint8Array(width * image.height * 3);
    for (let row = 0; row < image.height; row += 1) {
      const from = (row * image.width + index * width) * 3;
      rgb.set(image.rgb.subarray(from, from + width * 3), row * width * 3);
    }
    return { width, height: image.height, rgb };
  });
}

// `{ share, largest }`: the share of pixels whose colour differs, and the largest channel difference.
function difference(a, b) {
  let differing = 0;
  let largest = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const channel = Math.max(...[0, 1, 2].map((c) => Math.abs(a.rgb[i + c] - b.rgb[i + c])));
    if (channel > 0) differing += 1;
    largest = Math.max(largest, channel);
  }
  return { share: differing / (a.rgb.length / 3), largest };
}

// The window's region once two readings of it 200 ms apart are the same: nothing moves.
async function stillCapture(framebufferFolder, region) {
  let previous = readScreenRegion(framebufferFolder, region);
  return waitFor('the window to stop moving', async () => {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const current = readScreenRegion(framebufferFolder, region);
    const same = Buffer.compare(Buffer.from(current.rgb), Buffer.from(previous.rgb)) === 0;
    previous = current;
    return same && current;
  }, { timeoutMs: 15_000 });
}

mkdirSync(outputFolder, { recursive: true });
const framebufferFolder = mkdtempSync(join(tmpdir(), 'quarrow-bench-framebuffer-'));
const desktop = await startBenchDesktop({ withBus: false, framebufferFolder });
try {
  const captures = {};
  for (const acceleration of ACCELERATIONS) {
    const driver = await startDriver({
      ...desktop.env,
      ...(acceleration === 'default' ? {} : { QUARROW_BENCH_ACCELERATION: acceleration }),
    });
    const session = await driver.newSession(benchApp);
    try {
      await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
      const window = await waitFor('the window', async () => {
        const geometry = await windowGeometry(desktop.display, 'Quarrow');
        return geometry?.viewable && geometry;
      });
      const region = { x: window.x, y: window.y, width: window.width, height: window.height };
      await session.execute('document.activeElement?.blur();'); // no blinking caret
      const card = await stillCapture(framebufferFolder, region);
      await session.executeAsync(ADD_FIXTURE);
      const fixture = await stillCapture(framebufferFolder, region);
      writePpm(join(outputFolder, `card-acceleration-${acceleration}.ppm`), card);
      writePpm(join(outputFolder, `blur-fixture-acceleration-${acceleration}.ppm`), fixture);
      captures[acceleration] = { card, fixture };
    } finally {
      await session.delete().catch(() => {});
    }
  }

  const percent = (share) => `${(share * 100).toFixed(1)} %`;
  console.log(`grey share per fixture column (blurred stripes are grey; plain ones are not):`);
  for (const acceleration of ACCELERATIONS) {
    const shares = columns(captures[acceleration].fixture).map(greyShare);
    console.log(`  acceleration ${acceleration.padEnd(7)} ` +
      CELLS.map((cell, index) => `${cell} ${percent(shares[index])}`).join(', '));
  }
  const { share, largest } = difference(captures.default.card, captures.never.card);
  console.log(`sign-in card, acceleration off against default: ${percent(share)} of the pixels differ,` +
    ` by at most ${largest} in a channel`);
  console.log(`images in ${outputFolder}`);
} finally {
  await desktop.stop();
  rmSync(framebufferFolder, { recursive: true, force: true });
}
