// The dashboard end to end: the built app in a real window under Xvfb, driven through
// WebKitWebDriver against the demo trading service: the workspace, the chart's tabs, pause and
// resume, the bot editor, signal notices, the daily-limit gauge and shortcut keys, the connection
// warning and the viewer's read-only view.
// Usage: node dashboard.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from '../support/wait.mjs';
import {
  clickOn,
  register,
  mouse,
  pressKey,
  readChart,
  readLimitGauge,
  dashboardShown,
  fillEditorField,
  pressButton,
  readDashboard,
  readView,
  saveSettledScreenshot,
  signIn,
} from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { ADMIN, TRADER, VIEWER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'dashboard.test.mjs');

const SCREEN = { width: 1440, height: 900 };
// Seeded by the demo service (demo/src/bot_fleet.cpp).
const WORKSPACE = 'Momentum v2 workspace';
// The page polls the snapshot every 30 s; a change of the service shows within one round.
const SNAPSHOT_ROUND_MS = 30_000;
// The page asks for signals every 3 s.
const SIGNAL_WAIT_MS = 15_000;

describe('the dashboard against the demo service', { timeout: 540_000 }, () => {
  let stack;
  let service;
  let session;

  const dashboard = (what, accept, timeoutMs = 15_000) => waitUntil(what, () => readDashboard(session), accept, { timeoutMs });
  const botRequests = async (method) =>
    (await service.requests()).requests.filter((request) => request.method === method && request.path.startsWith('/v1/trading/bots/'));
  const snapshotBot = async (id) => {
    const answer = await session.invoke('get_trading_snapshot');
    assert.equal(answer.ok, true);
    return answer.value.bots.find((bot) => bot.id === id);
  };

  async function signInToDashboard(account) {
    session = await stack.startApp();
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
    await signIn(session, account);
    await waitFor('the workspace to finish its entrance', () => dashboardShown(session), { timeoutMs: 30_000 });
  }

  /** Opens the bot menu from the status bar, then the actions of the bot on show. */
  async function openBotActions() {
    await clickOn(session, '.bot-identity', 'bot status button');
    await waitFor('the bot menu', () => session.execute(`return document.querySelector('.bot-picker__row.active') !== null;`));
    await clickOn(session, '.bot-picker__row.active', 'active bot row');
    await waitFor('the bot actions', () => session.execute(`return document.querySelector('.bot-action-menu') !== null;`));
  }

  before(async () => {
    mkdirSync(screenshotFolder, { recursive: true });
    stack = await startStack({ binary, serviceBinary, port, certificateFolder, screen: SCREEN, accessTokenLifetimeSeconds: 3600 });
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  it('shows the first bot with its candles, markers and trades; the chart follows the timeframe and symbol tabs', async () => {
    await signInToDashboard(TRADER);
    // The day's trade list is empty for a while after midnight in New York; the week's always has trades.
    await pressButton(session, 'Week');
    const shown = await dashboard('the workspace with candles and trades', (view) => /^[1-9]/.test(view.bars ?? '') && view.tradeRows > 0);
    assert.equal(shown.workspace, WORKSPACE);
    assert.equal(shown.symbol, 'ES=F');
    assert.equal(shown.timeframe, '1 minute');
    assert.match(shown.bars, /^[1-9]\d* bars · 1m source$/);
    assert.equal(shown.buyLegend, true);
    // The chart's markers come from the trades the service answers with the candles. Six hours of
    // 1-minute bars may hold no trade; two days of 15-minute bars always do.
    const candles = await session.invoke('get_trading_candles', { botId: 'v2', symbol: 'ES=F', timeframe: '15m' });
    assert.ok(candles.ok && candles.value.trades.length > 0, 'the service has trades to mark on ES=F');
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-workspace.png'));

    await service.reset();
    await pressButton(session, '5m');
    const fiveMinutes = await dashboard('the 5-minute chart', (view) => view.timeframe === '5 minutes' && /^[1-9]/.test(view.bars ?? '') && view.bars !== shown.bars);
    assert.match(fiveMinutes.bars, /^[1-9]\d* bars · /);
    await pressButton(session, 'NQ');
    await dashboard('the NQ=F chart', (view) => view.symbol === 'NQ=F' && view.timeframe === '5 minutes');
    // The log lists a request once it is answered.
    const log = await waitUntil('both charts asked of the service', () => service.requests(),
      (requests) => pathsOf(requests, '/v1/trading/bots/v2/candles').length >= 2);
    const asked = pathsOf(log, '/v1/trading/bots/v2/candles');
    assert.ok(asked.every((request) => request.status === 200), JSON.stringify(asked));
  });

  it('the chart in this web view: zones with their labels and colours, the read-out, the context menu and Reset', async () => {
    const { area } = await readChart(session);
    const at = (fraction) => ({ x: Math.round(area.x + area.width * fraction), y: Math.round(area.y + area.height / 2) });
    const hover = async (fraction) => {
      await mouse(session, [{ type: 'pointerMove', ...at(fraction), duration: 0 }]);
      return (await waitUntil('the read-out', () => readChart(session), (chart) => chart.readout !== null)).readout;
    };
    assert.notEqual(await hover(0.25), await hover(0.6), 'the read-out follows the crosshair');

    // Reset shows the newest 110 bars with room for 5.5 more on the right: the newest bar sits at
    // 109.5 / 115.5 of the width. The read-out shows the hovered bar, or the newest one when nothing
    // is hovered. Opens are compared: a bar's open stays while ticks move its close. A bar that
    // starts meanwhile moves the newest one, so a round is repeated when the newest one changed.
    const newestAt = 109.5 / 115.5;
    const open = (readout) => readout.split('H')[0];
    const newestBar = async () => {
      await mouse(session, [{ type: 'pointerMove', x: Math.round(area.x + area.width / 2), y: Math.round(area.y - 30), duration: 0 }]);
      return open((await readChart(session)).readout);
    };
    // The button shows while the pointer is over the chart.
    const pressReset = async () => {
      await hover(0.5);
      await clickOn(session, '.chart-reset', 'Reset button');
    };
    for (let round = 1; ; round += 1) {
      await pressReset();
      const newest = await newestBar();
      const atEdge = open(await hover(newestAt));
      // In steps: the chart pans on the moves it sees while the button is down.
      const moves = [0.35, 0.4, 0.5, 0.6, 0.7, 0.8].map((fraction) => ({ type: 'pointerMove', ...at(fraction), duration: 100 }));
      await mouse(session, [
        { type: 'pointerMove', ...at(0.3), duration: 0 },
        { type: 'pointerDown', button: 0 },
        ...moves,
        { type: 'pause', duration: 100 },
        { type: 'pointerUp', button: 0 },
      ]);
      const dragged = open(await hover(newestAt));
      await pressReset();
      const after = open(await hover(newestAt));
      if ((await newestBar()) !== newest && round < 3) continue;
      assert.equal(atEdge, newest, 'Reset puts the newest bar at its place');
      // This driver's pointer input does not always make a drag of the chart.
      if (dragged === newest) console.log('# the drag did not move the view; Reset checked from the reset view only');
      else assert.equal(after, newest, 'Reset after a drag shows the newest bars again');
      break;
    }

    // Framing the newest trade puts its zone in view.
    await clickOn(session, '.trades-panel .trade-row', 'newest trade row');
    const framed = await waitUntil('the zones of the framed trade', () => readChart(session), (chart) => chart.zonesShown > 0);
    assert.ok(framed.labels.length > 0 && framed.labels.every((label) => /^(TP|SL) [\d,]+\.\d+$/.test(label)), JSON.stringify(framed.labels));
    // The stop lines' colours: at a loss, or protecting a profit.
    for (const stroke of framed.stopStrokes) assert.match(stroke, /^rgba\((230, 95, 105, 0\.56|57, 200, 131, 0\.62)\d*\)$/);

    // Opened in the drawing area's bottom-right corner, the menu is kept inside the chart.
    const corner = { x: Math.round(area.x + area.width - 4), y: Math.round(area.y + area.height - 4) };
    const openMenu = async () => {
      await mouse(session, [{ type: 'pointerMove', ...corner, duration: 0 }, { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }]);
      return waitUntil('the context menu', () => readChart(session), (chart) => chart.menu !== null);
    };
    const opened = await openMenu();
    assert.ok(opened.menu.right <= opened.chart.right && opened.menu.bottom <= opened.chart.bottom, JSON.stringify(opened));
    assert.equal(opened.menu.zonesOn, true);
    await clickOn(session, '.chart-context-menu [role=menuitemcheckbox]', 'zones switch');
    await waitUntil('the zones to go', () => readChart(session), (chart) => chart.zonesShown === 0 && chart.menu === null);
    await openMenu();
    await clickOn(session, '.chart-context-menu [role=menuitemcheckbox]', 'zones switch');
    await waitUntil('the zones to come back', () => readChart(session), (chart) => chart.zonesShown > 0);
  });

  it('pauses and resumes the bot through the service; the snapshot that shows it is decoded off the page\'s thread', async () => {
    await service.reset();
    // The page's own parser sees no snapshot: the answer decoder's worker parses it.
    await session.execute(`
      const parse = JSON.parse;
      window.snapshotsParsedOnPage = 0;
      JSON.parse = function (text, ...rest) {
        if (typeof text === 'string' && text.includes('"marketDate"')) window.snapshotsParsedOnPage += 1;
        return parse.call(this, text, ...rest);
      };`);
    await pressButton(session, 'Pause bot');
    const paused = await dashboard('the paused bot', (view) => view.status === 'Paused' && !view.toggle.disabled);
    assert.equal(paused.toggle.text, 'Resume bot');
    assert.equal((await snapshotBot('v2')).status, 'Paused');
    assert.equal(await session.execute('return window.snapshotsParsedOnPage;'), 0);

    await pressButton(session, 'Resume bot');
    await dashboard('the running bot', (view) => view.status === 'Live' && !view.toggle.disabled && view.toggle.text === 'Pause bot');
    assert.equal((await snapshotBot('v2')).status, 'Live');
    assert.deepEqual((await botRequests('POST')).map((request) => [request.path, request.status]), [
      ['/v1/trading/bots/v2/status', 200],
      ['/v1/trading/bots/v2/status', 200],
    ]);
  });

  it('saves risk settings in the editor, and keeps the editor open with the service\'s refusal', async () => {
    await openBotActions();
    await clickOn(session, '.bot-action[role=menuitem]', 'Edit bot');
    await dashboard('the bot editor', (view) => view.editor);
    await fillEditorField(session, 'Capital', '25000');
    await fillEditorField(session, 'Max loss / day', '750');
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-editor.png'));
    await pressButton(session, 'Save changes');
    await dashboard('the editor to close after saving', (view) => !view.editor);
    const saved = (await snapshotBot('v2')).settings;
    assert.equal(saved.capital, 25000);
    assert.equal(saved.maxDailyLoss, 750);

    const refusal = 'Daily loss limit cannot be more than the capital';
    await service.setFault({ path: '/v1/trading/bots/v2/settings', status: 422, body: JSON.stringify({ error: refusal }), times: 1 });
    await openBotActions();
    await clickOn(session, '.bot-action[role=menuitem]', 'Edit bot');
    await dashboard('the bot editor', (view) => view.editor);
    await fillEditorField(session, 'Capital', '30000');
    await pressButton(session, 'Save changes');
    const refused = await dashboard('the refusal in the editor', (view) => view.editorError !== null);
    assert.equal(refused.editorError, refusal);
    assert.equal(refused.editor, true);
    assert.equal((await snapshotBot('v2')).settings.capital, 25000);
    await pressButton(session, 'Cancel');
    await dashboard('the editor to close', (view) => !view.editor);
  });

  it('reads a limit typed with grouped thousands as the number, and refuses one that is no number', async () => {
    await openBotActions();
    await clickOn(session, '.bot-action[role=menuitem]', 'Edit bot');
    await dashboard('the bot editor', (view) => view.editor);
    await fillEditorField(session, 'Max loss / day', '2-5');
    await pressButton(session, 'Save changes');
    const refused = await dashboard('the refusal of the mistyped limit', (view) => view.editorError !== null);
    assert.equal(refused.editorError, 'Daily limits must be blank or between $1 and $1,000,000.');
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-editor-mistyped-limit.png'));

    await service.reset();
    await fillEditorField(session, 'Max loss / day', '5,000');
    await pressButton(session, 'Save changes');
    await dashboard('the editor to close after saving', (view) => !view.editor);
    assert.deepEqual((await botRequests('PUT')).map((request) => [request.path, request.status]), [['/v1/trading/bots/v2/settings', 200]]);
    assert.equal((await snapshotBot('v2')).settings.maxDailyLoss, 5000);
  });

  it('shows a notice for a signal issued after the bot\'s signals are switched on', async () => {
    await openBotActions();
    await clickOn(session, '.bot-action[role=menuitemcheckbox]', 'signals switch');
    await waitFor('the signals switch to be on', () =>
      session.execute(`return document.querySelector('.bot-action[role=menuitemcheckbox]')?.getAttribute('aria-checked') === 'true';`));
    // Closes the menu, as a click elsewhere does.
    await clickOn(session, '.stats-strip', 'statistics strip');
    // The first round after switching on only learns what is there already.
    await service.reset();
    await waitUntil('a round of signals', () => service.requests(), (log) => pathsOf(log, '/v1/trading/signals').length > 0);
    const issued = await service.issueSignal({ botId: 'v2', side: 'SELL', symbol: 'NQ=F' });
    const noticed = await dashboard('the notice of the issued signal', (view) => view.notices.some((notice) => notice.includes(`SELL ${issued.symbol}`)), SIGNAL_WAIT_MS);
    assert.ok(noticed.notices.some((notice) => notice.includes('Momentum v2 signal')), JSON.stringify(noticed.notices));
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-signal.png'));
  });

  it('shows the daily-limit gauge by the day\'s P&L with the room on hover, at full size and in the smallest window; keys switch the bot menu and the timeframe', async () => {
    // The statistics show the day's figures again, beside the gauge's.
    await pressButton(session, 'Day');
    const { maxDailyLoss, maxDailyWin } = (await snapshotBot('v2')).settings;
    const gaugeShown = (what) => waitUntil(what, () => readLimitGauge(session), (gauge) => gauge !== null && gauge.tooltip.opacity === '1');
    const hoverGauge = async () => {
      const { gauge } = await readLimitGauge(session);
      await mouse(session, [{ type: 'pointerMove', x: Math.round(gauge.x + gauge.width / 2), y: Math.round(gauge.y + gauge.height / 2), duration: 0 }]);
    };
    const assertFits = (gauge) => {
      assert.ok(gauge.identityRight <= gauge.gauge.x, JSON.stringify(gauge));
      assert.ok(!gauge.barOverflows && gauge.bar.height === 62, JSON.stringify(gauge));
      assert.ok(gauge.tooltip.x >= 0 && gauge.tooltip.x + gauge.tooltip.width <= gauge.windowWidth, JSON.stringify(gauge.tooltip));
    };

    // B switches the bot menu; the pictures are taken with it closed.
    const menuOpen = () => session.execute(`return document.querySelector('.bot-picker-cluster:not([inert])') !== null;`);
    const wasOpen = await menuOpen();
    await pressKey(session, 'b');
    await waitFor('B to switch the bot menu', async () => (await menuOpen()) !== wasOpen);
    if (!wasOpen) {
      await pressKey(session, 'b');
      await waitFor('B to close the bot menu', async () => !(await menuOpen()));
    }

    await hoverGauge();
    const full = await gaugeShown('the gauge with its room on hover');
    assert.equal(full.name, 'Daily limits');
    assert.deepEqual([full.min, full.max], [-maxDailyLoss, maxDailyWin]);
    // The same P&L of the day as the statistics show.
    assert.ok(full.valueText.startsWith(`Today’s P&L ${full.dayProfit} · `), JSON.stringify(full));
    assert.match(full.tooltip.text, /^(\$[\d,]+\.\d\d to loss limit|Loss limit reached) · (\$[\d,]+\.\d\d to win limit|Win limit reached)$/);
    assert.ok(full.valueText.endsWith(full.tooltip.text), JSON.stringify(full));
    assertFits(full);
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-gauge-1440.png'));

    await pressKey(session, '3');
    await dashboard('the 15-minute chart from its key', (view) => view.timeframe === '15 minutes');

    const resize = async (size) => {
      assert.deepEqual(await session.invoke('window:set_size', size), { ok: true, value: null });
      await waitFor(`the page at ${size.width} × ${size.height}`, () =>
        session.execute(`return window.innerWidth === ${size.width} && window.innerHeight === ${size.height};`));
    };
    await resize({ width: 920, height: 620 });
    try {
      await hoverGauge();
      assertFits(await gaugeShown('the gauge in the smallest window'));
      await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-gauge-920.png'));
    } finally {
      await resize(SCREEN);
    }
  });

  it('warns while the service cannot be reached, keeps the figures, and clears the warning when it answers again', async () => {
    await service.setFault({ path: '*', drop: true });
    const warned = await dashboard('the connection warning', (view) => view.warning !== null, SNAPSHOT_ROUND_MS + 15_000);
    assert.equal(warned.warning, 'Live refresh failed · retrying automatically');
    assert.equal(warned.workspace, WORKSPACE);
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-warning.png'));

    await service.reset();
    await dashboard('the warning to go', (view) => view.warning === null, SNAPSHOT_ROUND_MS + 15_000);
    await stack.endApp();
  });

  it('a viewer sees "View only" and can change nothing', async () => {
    // The trader quit signed in; the viewer signs in on a clean keyring entry.
    await service.reset();
    session = await stack.startApp();
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await signOut();
    await signIn(session, VIEWER);
    await waitFor('the workspace to finish its entrance', () => dashboardShown(session), { timeoutMs: 30_000 });

    const shown = await readDashboard(session);
    assert.deepEqual(shown.toggle, { text: 'View only', disabled: true });
    await clickOn(session, '.bot-toggle', 'run toggle');
    await openBotActions();
    assert.equal(await session.execute(`return document.querySelector('.bot-action[role=menuitem]').disabled;`), true);
    await saveSettledScreenshot(session, join(screenshotFolder, 'dashboard-viewer.png'));
    assert.deepEqual([...(await botRequests('POST')), ...(await botRequests('PUT'))], []);
  });

  /** Signs out through the profile menu and waits for the sign-in form. */
  async function signOut() {
    await clickOn(session, 'button[aria-label="Open profile menu"]', 'profile menu button');
    await pressButton(session, 'Sign out');
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null, { timeoutMs: 30_000 });
  }

  it('an administrator\'s invitation code registers a view-only account', async () => {
    await signOut();
    await signIn(session, ADMIN);
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await pressButton(session, 'Settings');
    await waitFor('the friend access block', () => session.execute(`return document.querySelector('.friend-access') !== null;`));
    await pressButton(session, 'Create invite');
    const code = await waitFor('the invitation code', () => session.execute(`return document.querySelector('.invite-code')?.textContent.trim() || false;`));
    await saveSettledScreenshot(session, join(screenshotFolder, 'settings-admin-invite.png'));

    await signOut();
    await pressButton(session, 'Create an account');
    await waitUntil('the registration mode', () => readView(session), (view) => view.signInForm === 'register');
    const friend = { displayName: 'Frankie Friend', email: 'frankie@demo.quarrow.test', inviteCode: code, password: 'a-long-enough-password' };
    await register(session, friend);
    await waitFor('the new account\'s dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    assert.deepEqual((await readDashboard(session)).toggle, { text: 'View only', disabled: true });
    await clickOn(session, 'button[aria-label="Open profile menu"]', 'profile menu button');
    await waitUntil('the new name in the profile menu', () => readView(session), (view) => view.displayName === friend.displayName);
    await stack.endApp();
  });
});
