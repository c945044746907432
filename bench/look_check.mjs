// Whether a drawing setting (render_settings.mjs) changes the look: screenshots of the sign-in card
// as the X server shows it with each setting, compared pixel by pixel with the default; and a
// fixture laid over the page (stripes seen plainly, through a backdrop-filter blur and under a
// filter blur) that tells whether each blur is drawn. The images are left in the output folder as
// PPM files.
// Usage: node look_check.mjs <quarrow_bench_app built with QUARROW_AUTOMATION> <output folder>

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { readView } from '../tests/fullstack/app_page.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { startDriver } from '../tests/support/webdriver.mjs';
import { windowGeometry } from '../tests/support/x11.mjs';
import { startBenchDesktop } from './bench_desktop.mjs';
import { readScreenRegion, samePixels, writePpm } from './framebuffer.mjs';
import { RENDER_SETTINGS } from './render_settings.mjs';

const [benchApp, outputFolder] = process.argv.slice(2);
if (!outputFolder) {
  console.error('usage: node look_check.mjs <quarrow_bench_app built with QUARROW_AUTOMATION> <output folder>');
  process.exit(2);
}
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

// `{ over2, over16, largest }`: the shares of pixels whose largest channel difference exceeds 2 (more
// than rounding) and 16 (visible), and the largest channel difference.
function difference(a, b) {
  let over2 = 0;
  let over16 = 0;
  let largest = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const channel = Math.max(...[0, 1, 2].map((c) => Math.abs(a.rgb[i + c] - b.rgb[i + c])));
    if (channel > 2) over2 += 1;
    if (channel > 16) over16 += 1;
    largest = Math.max(largest, channel);
  }
  const pixels = a.rgb.length / 3;
  return { over2: over2 / pixels, over16: over16 / pixels, largest };
}

// The window's region once it has stayed the same for 3 s. Drawn through software GL, a frame can
// reach the screen seconds after the page has it, so a shorter stillness can be a stale frame.
async function stillCapture(framebufferFolder, region) {
  let previous = readScreenRegion(framebufferFolder, region);
  let sameSince = Date.now();
  return waitFor('the window to stop moving', () => {
    const current = readScreenRegion(framebufferFolder, region);
    if (!samePixels(current, previous)) sameSince = Date.now();
    previous = current;
    return Date.now() - sameSince >= 3000 && current;
  }, { timeoutMs: 30_000, intervalMs: 100 });
}

mkdirSync(outputFolder, { recursive: true });
const desktop = await startBenchDesktop({ withBus: false, framebuffer: true });
const { framebufferFolder } = desktop;
try {
  const captures = {};
  for (const setting of RENDER_SETTINGS) {
    const driver = await startDriver({ ...desktop.env, ...setting.appEnv });
    const fileName = setting.name.replaceAll(' ', '-');
    const session = await driver.newSession(benchApp);
    try {
      await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
      await waitFor('the sign-in form to finish fading in', () =>
        session.execute("return getComputedStyle(document.querySelector('form.login-form')).opacity === '1';"));
      const window = await waitFor('the window', async () => {
        const geometry = await windowGeometry(desktop.display, 'Quarrow');
        return geometry?.viewable && geometry;
      });
      const region = { x: window.x, y: window.y, width: window.width, height: window.height };
      const card = await stillCapture(framebufferFolder, region);
      await session.executeAsync(ADD_FIXTURE);
      const fixture = await stillCapture(framebufferFolder, region);
      writePpm(join(outputFolder, `card-${fileName}.ppm`), card);
      writePpm(join(outputFolder, `blur-fixture-${fileName}.ppm`), fixture);
      captures[setting.name] = { card, fixture };
    } finally {
      await session.delete().catch(() => {});
    }
  }

  const percent = (share) => `${(share * 100).toFixed(2)} %`;
  console.log(`grey share per fixture column (blurred stripes are grey; plain ones are not):`);
  for (const { name } of RENDER_SETTINGS) {
    const shares = columns(captures[name].fixture).map(greyShare);
    console.log(`  ${name.padEnd(16)} ` + CELLS.map((cell, index) => `${cell} ${percent(shares[index])}`).join(', '));
  }
  console.log('sign-in card against the default (share of pixels differing by more than 2, 16 in a channel; largest):');
  for (const { name } of RENDER_SETTINGS.slice(1)) {
    const { over2, over16, largest } = difference(captures.default.card, captures[name].card);
    console.log(`  ${name.padEnd(16)} ${percent(over2)}, ${percent(over16)}; ${largest}`);
  }
  console.log(`images in ${outputFolder}`);
} finally {
  await desktop.stop();
}
