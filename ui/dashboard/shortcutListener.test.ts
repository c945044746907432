import { afterEach, describe, expect, it, vi } from 'vitest';
import { listenForShortcuts, WorkspaceShortcutRelay } from './shortcutListener';
import type { ShortcutAction } from './shortcuts';

afterEach(() => {
  document.body.replaceChildren();
});

function listen(dialogOpen = () => false) {
  const actions: ShortcutAction[] = [];
  const stop = listenForShortcuts({ target: document, dialogOpen }, (action) => actions.push(action));
  return { actions, stop };
}

/** Presses `key` on `target` as the page would; returns whether the page's default went ahead. */
function pressOn(target: Element, key: string, init: KeyboardEventInit = {}): boolean {
  return target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
}

function element(html: string): Element {
  document.body.insertAdjacentHTML('beforeend', html);
  return document.body.lastElementChild!;
}

describe('the shortcut listener', () => {
  it('turns a press anywhere but a field into its action and keeps the page from acting on it too', () => {
    const { actions } = listen();
    const button = element('<button type="button">Day</button>');
    expect(pressOn(button, 'ArrowRight')).toBe(false);
    expect(pressOn(document.body, '?', { shiftKey: true })).toBe(false);
    expect(actions).toEqual([{ kind: 'symbol', step: 1 }, { kind: 'shortcut-sheet' }]);
  });

  it.each([
    ['a text field', '<input type="text">'],
    ['a number field', '<input type="number">'],
    ['a slider', '<input type="range">'],
    ['a text area', '<textarea></textarea>'],
    ['a list box', '<select><option>1</option></select>'],
    ['editable text', '<div contenteditable="true"><span>x</span></div>'],
  ])('leaves keys typed into %s alone', (_name, html) => {
    const { actions } = listen();
    const field = element(html);
    const inner = field.querySelector('span') ?? field;
    expect(pressOn(inner, '1')).toBe(true);
    expect(pressOn(inner, ',', { ctrlKey: true })).toBe(true);
    expect(actions).toEqual([]);
  });

  it('asks at each press whether a dialog takes the keys', () => {
    let dialog = true;
    const { actions } = listen(() => dialog);
    pressOn(document.body, 'b');
    dialog = false;
    pressOn(document.body, 'b');
    expect(actions).toEqual([{ kind: 'bot-menu' }]);
  });

  it('ignores presses while text is being composed, and every press once removed', () => {
    const { actions, stop } = listen();
    pressOn(document.body, '1', { isComposing: true });
    stop();
    pressOn(document.body, '1');
    expect(actions).toEqual([]);
  });
});

describe('the workspace relay', () => {
  it('reaches the attached workspace only, and nobody once it detaches', () => {
    const relay = new WorkspaceShortcutRelay();
    const first = vi.fn();
    const second = vi.fn();
    const detachFirst = relay.attach(first);
    const detachSecond = relay.attach(second);
    // The leaving workspace detaching late must not cut off the new one.
    detachFirst();
    relay.run({ kind: 'reset-chart' });
    detachSecond();
    relay.run({ kind: 'reset-chart' });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });
});
