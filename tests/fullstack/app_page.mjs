// The app's page as a user meets it, through WebDriver element commands on a tests/window Session:
// the sign-in form's fields found by their labels, buttons by their captions, and what the page shows.

import { writeFileSync } from 'node:fs';
import { WebDriverError } from '../support/webdriver.mjs';
import { waitFor } from '../support/wait.mjs';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
// In element send keys a modifier key stays down until it is typed again.
const CONTROL = '\uE009';

const SIGN_IN_FORM = "//form[contains(concat(' ', @class, ' '), ' login-form ')]";
const fieldLabelled = (label) => `${SIGN_IN_FORM}//input[@id = //label[normalize-space(.) = '${label}']/@for]`;
// A button's caption: its text, or its accessible name where it shows no text.
const buttonCaptioned = (caption) => `//button[normalize-space(.) = '${caption}' or @aria-label = '${caption}']`;

/** The first element `selector` (XPath unless `using` says otherwise) matches. */
async function find(session, selector, what, using = 'xpath') {
  try {
    return (await session.command('POST', '/element', { using, value: selector }))[ELEMENT_KEY];
  } catch (error) {
    if (error instanceof WebDriverError && error.error === 'no such element') throw new Error(`the page has no ${what}`);
    throw error;
  }
}

const click = (session, element) => session.command('POST', `/element/${element}/click`, {});
const type = (session, element, text) => session.command('POST', `/element/${element}/value`, { text });
// Selects the field's text (Ctrl+A) and types over it.
const typeOver = (session, field, text) => type(session, field, `${CONTROL}a${CONTROL}${text}`);

// Read in one script, so that every field describes the same moment.
const READ_VIEW = `
  const frame = document.querySelector('.app-frame');
  const form = document.querySelector('form.login-form');
  const mode = form && [...form.classList].find((name) => name.startsWith('auth-form--'));
  return {
    phase: frame && [...frame.classList].find((name) => name.startsWith('app-frame--')).slice('app-frame--'.length),
    signInForm: form === null ? null : mode.slice('auth-form--'.length),
    formError: form?.querySelector('[role=alert]')?.textContent ?? null,
    restoring: document.querySelector('.auth-restoring')?.textContent ?? null,
    displayName: document.querySelector('.profile-popover__name')?.textContent ?? null,
  };`;

/**
 * What the page shows now: `{ phase, signInForm: 'login' | 'register' | null, formError,
 * restoring (the restoring view's text or null), displayName (shown in the open profile menu, or null) }`.
 */
export const readView = (session) => session.execute(READ_VIEW);

/** Whether the page's style sheet and its own font are in use (the frame's colour, the font face). */
export const styleApplied = (session) =>
  session.execute(`
    const frame = document.querySelector('.app-frame');
    return {
      frameBackground: frame && getComputedStyle(frame).backgroundColor,
      fontLoaded: [...document.fonts].some((face) => /Space Grotesk/.test(face.family) && face.status === 'loaded'),
    };`);

/**
 * Types `email` and `password` into the form's fields, over whatever they held, as key presses,
 * then presses the form's submit button.
 */
export async function signIn(session, { email, password }) {
  await typeOver(session, await find(session, fieldLabelled('Email'), 'e-mail field'), email);
  await typeOver(session, await find(session, fieldLabelled('Password'), 'password field'), password);
  await click(session, await find(session, `${SIGN_IN_FORM}//button[@type='submit']`, 'submit button'));
}

/** Types `password` over the password field and presses the form's submit button. */
export async function submitPassword(session, password) {
  await typeOver(session, await find(session, fieldLabelled('Password'), 'password field'), password);
  await click(session, await find(session, `${SIGN_IN_FORM}//button[@type='submit']`, 'submit button'));
}

/** The notice shown at the password field and the field's own validation message. */
export const readPasswordNotice = (session) =>
  session.execute(`
    const field = document.querySelector('form.login-form input[type=password]');
    const notice = document.querySelector('.login-form__notice');
    return {
      notice: notice && notice.textContent,
      describedBy: field.getAttribute('aria-describedby') === (notice && notice.id),
      validationMessage: field.validationMessage,
    };`);

/** Presses the button with the visible caption `caption`. */
export async function pressButton(session, caption) {
  await click(session, await find(session, buttonCaptioned(caption), `"${caption}" button`));
}

const screenshot = async (session) => Buffer.from(await session.command('GET', '/screenshot'), 'base64');

/** Saves the page as the web view draws it now (PNG; transparent parts come out black). */
export async function saveScreenshot(session, path) {
  writeFileSync(path, await screenshot(session));
}

/**
 * Saves the page once every animation with an end has ended and two more frames are drawn: for
 * pages that never stand still (live figures, a chart), where `saveStillScreenshot` would wait forever.
 */
export async function saveSettledScreenshot(session, path) {
  await session.executeAsync(`const done = arguments[0];
    const ending = document.getAnimations().filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity);
    Promise.all(ending.map((animation) => animation.finished.catch(() => null)))
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`);
  await saveScreenshot(session, path);
}

/** Saves the page once two screenshots in a row are the same, that is, once nothing moves. */
export async function saveStillScreenshot(session, path) {
  let previous = await screenshot(session);
  const still = await waitFor(`the page to stop moving for ${path}`, async () => {
    const current = await screenshot(session);
    const same = current.equals(previous);
    previous = current;
    return same && current;
  });
  writeFileSync(path, still);
}

/**
 * Records from now on whether a sign-in form is ever added to the page (or is there already);
 * read the record with `signInFormEverShown`.
 */
export const watchForSignInForm = (session) =>
  session.execute(`
    window.__signInFormShown = document.querySelector('form.login-form') !== null;
    new MutationObserver(() => {
      if (document.querySelector('form.login-form') !== null) window.__signInFormShown = true;
    }).observe(document.documentElement, { childList: true, subtree: true });`);

export const signInFormEverShown = (session) => session.execute('return window.__signInFormShown;');

/**
 * Whether the dashboard shows a bot's workspace in full: the shell and the workspace at the end of
 * their entrances and the chart drawn at its size.
 */
export const dashboardShown = (session) =>
  session.execute(`
    const shell = document.querySelector('.dashboard-shell');
    const workspace = document.querySelector('.bot-workspace');
    const canvas = workspace?.querySelector('canvas');
    return shell !== null && getComputedStyle(shell).opacity === '1' && getComputedStyle(shell).filter === 'none' &&
      workspace !== null && getComputedStyle(workspace).opacity === '1' && canvas != null && canvas.width > 0;`);

/** Clicks the first element `css` matches, as a user's pointer would. */
export async function clickOn(session, css, what = css) {
  await click(session, await find(session, css, what, 'css selector'));
}

/** Types `text` over the bot editor's field whose caption starts with `caption`. */
export async function fillEditorField(session, caption, text) {
  const xpath = `//label[contains(@class, 'bot-editor__label')][span[starts-with(normalize-space(.), '${caption}')]]//input`;
  await typeOver(session, await find(session, xpath, `bot editor field "${caption}"`), text);
}

// Read in one script, so that every field describes the same moment.
const READ_DASHBOARD = `
  const text = (css) => document.querySelector(css)?.textContent.trim() ?? null;
  const toggle = document.querySelector('.bot-toggle');
  const footer = [...document.querySelectorAll('.chart-footer span')].map((span) => span.textContent.trim());
  return {
    workspace: document.querySelector('.bot-workspace')?.getAttribute('aria-label') ?? null,
    status: text('.bot-identity__status'),
    toggle: toggle && { text: toggle.textContent.trim(), disabled: toggle.disabled },
    symbol: text('.chart-panel__symbol'),
    timeframe: text('.chart-panel__description'),
    bars: footer.find((entry) => / bars · /.test(entry)) ?? null,
    buyLegend: footer.includes('↑ Buy'),
    tradeRows: document.querySelectorAll('.trades-panel .trade-row').length,
    trades: [...document.querySelectorAll('.trades-panel .trade-row')].map((row) => row.textContent.trim()),
    warning: text('.connection-warning'),
    editor: document.querySelector('.bot-editor') !== null,
    editorError: text('.bot-editor-error'),
    notices: [...document.querySelectorAll('.signal-toast')].map((toast) => toast.textContent.trim()),
    loading: document.querySelector('.dashboard-skeleton') !== null,
    loadingError: document.querySelector('.skeleton-error') && {
      title: text('.skeleton-error__title'),
      text: text('.skeleton-error__text'),
    },
  };`;

/**
 * What the dashboard shows now: `{ workspace (its accessible name), status, toggle { text, disabled },
 * symbol, timeframe, bars (the footer's "N bars · I source"), buyLegend, tradeRows, trades (the rows'
 * texts), warning, editor (open or not), editorError, notices (their texts), loading (the loading view
 * is shown), loadingError (its error card: { title, text }, or null) }`.
 */
export const readDashboard = (session) => session.execute(READ_DASHBOARD);

/** Runs WebDriver pointer actions of a mouse: `steps` are action objects (pointerMove, pointerDown, pointerUp, pause). */
export async function mouse(session, steps) {
  await session.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps }] });
  await session.command('DELETE', '/actions');
}

// Read in one script, so that every field describes the same moment.
const READ_CHART = `
  const area = document.querySelector('.chart-canvas').getBoundingClientRect();
  const chart = document.querySelector('.market-chart').getBoundingClientRect();
  const menu = document.querySelector('.chart-context-menu');
  const overlay = document.querySelector('.chart-risk-overlay');
  const shown = [...document.querySelectorAll('.chart-risk-overlay .risk-zone')].filter((zone) => zone.getAttribute('display') !== 'none');
  const visible = (element) => element.getAttribute('display') !== 'none' && element.textContent !== '';
  return {
    area: { x: area.x, y: area.y, width: area.width, height: area.height },
    chart: { left: chart.left, top: chart.top, right: chart.right, bottom: chart.bottom },
    readout: document.querySelector('.chart-ohlc')?.textContent.trim() ?? null,
    zonesShown: overlay !== null && overlay.style.display !== 'none' ? shown.length : 0,
    labels: shown.flatMap((zone) => [...zone.querySelectorAll('.risk-zone__label')].filter(visible).map((label) => label.textContent)),
    stopStrokes: [...new Set(shown.flatMap((zone) => [...zone.querySelectorAll('.risk-zone__stop')].map((line) => getComputedStyle(line).stroke)))],
    menu: menu && { ...JSON.parse(JSON.stringify(menu.getBoundingClientRect())), zonesOn: menu.querySelector('[role=menuitemcheckbox]').getAttribute('aria-checked') === 'true' },
  };`;

/**
 * The chart as drawn now: `{ area (the drawing area's box), chart (the whole chart's edges), readout (the OHLC line), zonesShown,
 * labels (the zones' TP/SL labels), stopStrokes (the stop lines' colours), menu (its box and
 * whether it shows the zones as on, or null) }`.
 */
export const readChart = (session) => session.execute(READ_CHART);

/** The settings view's update block: `{ message, progress (the bar's value, or null without a bar), version }`, or null. */
export const readUpdateBlock = (session) =>
  session.execute(`
    const block = document.querySelector('.update-settings');
    if (block === null) return null;
    const bar = block.querySelector('[role=progressbar]');
    return {
      message: block.querySelector('.update-settings__message').textContent.trim(),
      progress: bar === null ? null : Number(bar.getAttribute('aria-valuenow')),
      version: block.querySelector('.update-settings__version').textContent.trim(),
    };`);

/** In the form's registration mode, types the four fields over whatever they held and submits. */
export async function register(session, { displayName, email, inviteCode, password }) {
  for (const [label, text] of [['Display name', displayName], ['Email', email], ['Invitation code', inviteCode], ['Password', password]]) {
    await typeOver(session, await find(session, fieldLabelled(label), `${label} field`), text);
  }
  await click(session, await find(session, `${SIGN_IN_FORM}//button[@type='submit']`, 'submit button'));
}

/** Presses and releases one key, as typed on the keyboard (`key` as WebDriver names it: "1", "\uE012" for ←). */
export async function pressKey(session, key) {
  const actions = [
    { type: 'keyDown', value: key },
    { type: 'keyUp', value: key },
  ];
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await session.command('DELETE', '/actions');
}

// Read in one script, so that the gauge and the day's figure describe the same moment.
const READ_LIMIT_GAUGE = `
  const gauge = document.querySelector('[role=meter]');
  if (gauge === null) return null;
  const box = (element) => JSON.parse(JSON.stringify(element.getBoundingClientRect()));
  const tooltip = gauge.querySelector('.limit-gauge__tooltip');
  const bar = document.querySelector('.bot-status-bar');
  return {
    name: gauge.getAttribute('aria-label'),
    min: Number(gauge.getAttribute('aria-valuemin')),
    max: Number(gauge.getAttribute('aria-valuemax')),
    valueText: gauge.getAttribute('aria-valuetext'),
    tone: [...gauge.classList].find((name) => name.startsWith('limit-gauge--')).slice('limit-gauge--'.length),
    // The line rolling in: while a figure rolls, the old line is still there on its way out.
    dayProfit: document.querySelector('.stats-strip__value .flip-value__line--entering')?.textContent.trim() ?? null,
    gauge: box(gauge),
    tooltip: { ...box(tooltip), text: tooltip.textContent, opacity: getComputedStyle(tooltip).opacity },
    identityRight: document.querySelector('.bot-identity').getBoundingClientRect().right,
    bar: box(bar),
    barOverflows: bar.scrollWidth > bar.clientWidth,
    windowWidth: window.innerWidth,
  };`;

/**
 * The daily-limit gauge as shown now, or null: `{ name, min, max, valueText, tone, dayProfit (the stats
 * strip's first figure), gauge and tooltip boxes (the tooltip with its text and opacity), identityRight,
 * bar (the status bar's box), barOverflows, windowWidth }`.
 */
export const readLimitGauge = (session) => session.execute(READ_LIMIT_GAUGE);
