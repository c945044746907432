// The app meets the desktop, end to end in a real window under Xvfb: "Export CSV" saves through the
// save dialog (answered by the test build's scripted chooser) and writes nothing when it is cancelled;
// a picture chosen for the profile is cut, scaled and shown in the avatars; a signal alerts
// on the desktop (a notification server on the test's session bus) only while another window has the
// focus, and activating the notification brings the window back with that bot on show.
// Usage: node desktop.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder> <desktop peer>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { startGroup } from '../support/processes.mjs';
import { waitFor } from '../support/wait.mjs';
import { clickOn, dashboardShown, pressButton, readDashboard, readView, saveSettledScreenshot, signIn } from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'desktop.test.mjs');
const peerBinary = process.argv[7];

const SCREEN = { width: 1440, height: 900 };
const CSV_HEADER =
  'id,runId,symbol,timeUtc,timeNewYork,candleTimeUtc,candleTimeNewYork,intent,side,price,pnl,reason,stopLoss,takeProfit,requestedPrice';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => (bytes.reduce((c, byte) => CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8), 0xffffffff) ^ 0xffffffff) >>> 0;

/** An RGB PNG of `width` × `height` whose pixels `colour(x, y)` gives as [r, g, b]. */
function png(width, height, colour) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set(colour(x, y), y * (1 + width * 3) + 1 + x * 3);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

/** The notification server and focus taker of desktop_peer.cpp, on this test's session bus and X server. */
async function startDesktopPeer(display) {
  const peer = startGroup(peerBinary, [], { env: { ...process.env, DISPLAY: display }, extraFds: 1 });
  const events = [];
  let pending = '';
  peer.child.stdout.on('data', (chunk) => {
    pending += chunk.toString();
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) events.push(JSON.parse(line));
  });
  await waitFor('the notification server', () => events.some((event) => event.event === 'ready'));
  const send = (line) => peer.child.stdio[3].write(`${line}\n`);
  return {
    events,
    notifications: () => events.filter((event) => event.event === 'notify'),
    async takeFocus() {
      const before = events.filter((event) => event.event === 'focused').length;
      send('focus');
      await waitFor('the other window to take the focus', () => events.filter((event) => event.event === 'focused').length > before);
    },
    activate: (id) => send(`activate ${id}`),
    stop: () => peer.stop(),
  };
}

describe('the app on the desktop', { timeout: 420_000 }, () => {
  const work = mkdtempSync(join(tmpdir(), 'quarrow-desktop-'));
  const answerFile = join(work, 'chooser-answer');
  const exports = join(work, 'exports');
  let stack;
  let session;
  let peer;

  /** What the scripted chooser answers next: a path, or a cancel for null. */
  const answerWith = (path) => writeFileSync(answerFile, path ?? '');
  const asked = () => {
    try {
      return readFileSync(`${answerFile}.asked`, 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  const page = (script) => session.execute(script);
  // Under WebDriver the web view hands a file field's dialog to the driver, which answers it with
  // the files typed into the field; the host's open dialog is never asked.
  const chooseImage = async (path) => {
    const field = await session.command('POST', '/element', { using: 'css selector', value: 'input[type=file]' });
    await session.command('POST', `/element/${Object.values(field)[0]}/value`, { text: path });
  };

  before(async () => {
    mkdirSync(screenshotFolder, { recursive: true });
    mkdirSync(exports);
    stack = await startStack({
      binary,
      serviceBinary,
      port,
      certificateFolder,
      screen: SCREEN,
      accessTokenLifetimeSeconds: 3600,
      appEnvironment: { QUARROW_TEST_FILE_CHOOSER: answerFile },
    });
    peer = await startDesktopPeer(stack.xvfb.display);
    session = await stack.startApp();
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
    await signIn(session, TRADER);
    await waitFor('the workspace to finish its entrance', () => dashboardShown(session), { timeoutMs: 30_000 });
  });

  after(async () => {
    await peer?.stop();
    await stack?.stop();
    rmSync(work, { recursive: true, force: true });
  });

  it('"Export CSV" saves the trades where the save dialog says, and nothing when it is cancelled', async () => {
    // The day's trade list is empty for a while after midnight in New York; the week's always has trades.
    await pressButton(session, 'Week');
    await clickOn(session, '.trades-panel__all', '"View all trades" button');
    await waitFor('the trade list', () => page(`return document.querySelectorAll('.all-trades .trade-row').length > 0;`));
    // The list renders the rows on screen and leaves room for the others: its height counts them all.
    const rows = await page(`const list = document.querySelector('.all-trades__list');
      return Math.round(list.scrollHeight / list.querySelector('.trade-row').offsetHeight);`);
    await saveSettledScreenshot(session, join(screenshotFolder, 'desktop-export-list.png'));

    const first = join(exports, 'chosen.csv');
    answerWith(first);
    await pressButton(session, 'Export CSV');
    const file = await waitFor('the exported file', () => {
      try {
        const text = readFileSync(first, 'utf8');
        return text.endsWith('\r\n') && text;
      } catch {
        return false;
      }
    });
    const lines = file.split('\r\n').slice(0, -1);
    assert.equal(lines[0], CSV_HEADER);
    assert.equal(lines.length, rows + 1, 'one line per trade in the list');
    assert.match(asked()[0], /^save quarrow-v2-trades-\d{4}-\d{2}-\d{2}\.csv$/);

    answerWith(null);
    await pressButton(session, 'Export CSV');
    await waitFor('the cancelled dialog', () => asked().length === 2);
    // A later export that completes shows that the cancelled one has been dealt with.
    const third = join(exports, 'again.csv');
    answerWith(third);
    await pressButton(session, 'Export CSV');
    await waitFor('the next export', () => {
      try {
        return readFileSync(third, 'utf8') === file;
      } catch {
        return false;
      }
    });
    assert.deepEqual(readdirSync(exports).sort(), ['again.csv', 'chosen.csv']);
    await pressButton(session, 'Close trade list');
  });

  it('"Choose image" shows a centred square of the chosen picture in both avatars, refuses what is not an image, and "Remove" returns to initials', async () => {
    await clickOn(session, '.rail-item--settings', 'settings rail item');
    await waitFor('the settings view', () => page(`return document.querySelector('.settings-avatar') !== null;`));
    // Blue bands left and right of a red square: only red may remain after the centred cut.
    const picture = join(work, 'wide.png');
    writeFileSync(picture, png(300, 200, (x) => (x < 50 || x >= 250 ? [0, 0, 255] : [255, 0, 0])));
    await chooseImage(picture);
    await waitUntil(
      'the picture in the avatars',
      () => page(`return { pictures: document.querySelectorAll('.settings-avatar img, .profile-avatar img').length, error: document.querySelector('.account-row__error')?.textContent ?? null };`),
      (seen) => seen.pictures === 2,
    );
    const pixels = await session.executeAsync(`const done = arguments[0];
      const image = document.querySelector('.profile-avatar img');
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const at = (x, y) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
      done({ width: image.naturalWidth, height: image.naturalHeight, left: at(1, 48), right: at(94, 48), middle: at(48, 48) });`);
    assert.deepEqual({ width: pixels.width, height: pixels.height }, { width: 96, height: 96 });
    for (const side of ['left', 'middle', 'right']) {
      const [red, green, blue] = pixels[side];
      assert.ok(red > 230 && green < 25 && blue < 25, `${side} pixel ${pixels[side]} is red`);
    }
    await saveSettledScreenshot(session, join(screenshotFolder, 'desktop-avatar-picture.png'));

    const notImage = join(work, 'notes.png');
    writeFileSync(notImage, 'not an image at all');
    await chooseImage(notImage);
    const refusal = await waitFor('the refusal line', () => page(`return document.querySelector('.account-row__error')?.textContent ?? false;`));
    assert.equal(refusal, 'This file could not be read as an image.');
    assert.equal(await page(`return document.querySelectorAll('.settings-avatar img, .profile-avatar img').length;`), 2);

    await pressButton(session, 'Remove');
    await waitFor('the initials again', () =>
      page(`return document.querySelector('.profile-avatar img') === null && document.querySelector('.settings-avatar').textContent !== '';`));
    await clickOn(session, '.rail-item--bots', 'bots rail item');
    await waitFor('the workspace', () => dashboardShown(session));
  });

  it('a signal alerts on the desktop only while the window is in the background, and activating it brings the bot back', async () => {
    const { service } = stack;
    // A paused bot issues no signals of its own, so that every signal of it is one issued here.
    await pressButton(session, 'Pause bot');
    await waitUntil('the bot to be paused', () => readDashboard(session), (view) => view.toggle?.text === 'Resume bot', { timeoutMs: 15_000 });
    await clickOn(session, '.bot-identity', 'bot status button');
    await waitFor('the bot menu', () => page(`return document.querySelector('.bot-picker__row.active') !== null;`));
    await clickOn(session, '.bot-picker__row.active', 'active bot row');
    await clickOn(session, '.bot-action[role=menuitemcheckbox]', 'signals switch');
    await clickOn(session, '.stats-strip', 'statistics strip');
    await service.reset();
    await waitUntil('a round of signals', () => service.requests(), (log) => pathsOf(log, '/v1/trading/signals').length > 0);
    assert.deepEqual(await page('return [document.hasFocus(), document.visibilityState];'), [true, 'visible']);

    const inFront = await service.issueSignal({ botId: 'v2', side: 'BUY', symbol: 'ES=F' });
    await waitUntil('the on-screen notice', () => readDashboard(session), (view) => view.notices.some((notice) => notice.includes(`BUY ${inFront.symbol}`)), { timeoutMs: 15_000 });

    // Another screen, so that activation has a bot to bring back.
    await clickOn(session, '.rail-item--settings', 'settings rail item');
    await peer.takeFocus();
    await waitFor('the window to lose the focus', async () => !(await page('return document.hasFocus();')));
    const behind = await service.issueSignal({ botId: 'v2', side: 'SELL', symbol: 'NQ=F' });
    const notification = await waitFor('the desktop notification', () => peer.notifications().find((shown) => shown.summary === `SELL ${behind.symbol}`), {
      timeoutMs: 15_000,
    });
    // The app's calls reach the bus in order: one for the signal shown in front would have come first.
    assert.deepEqual(peer.notifications(), [notification]);
    assert.match(notification.body, /^Momentum v2 signal · \d+ units?\nEntry [\d,.]+/);
    assert.equal(notification.appName, 'Quarrow');
    assert.equal(notification.desktopEntry, 'com.vornhalt.quarrow');
    assert.ok(notification.actions.includes('default'));

    peer.activate(notification.id);
    await waitFor('the window back in front with the bot', () =>
      page(`return document.hasFocus() && document.querySelector('.bot-workspace')?.getAttribute('aria-label') === 'Momentum v2 workspace';`));
    assert.equal(peer.notifications().length, 1);
  });
});
