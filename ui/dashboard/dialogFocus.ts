/** Keeping the keyboard focus inside a modal dialog. */

const TABBABLE = [
  'a[href]',
  'button:not(:disabled)',
  'input:not(:disabled):not([type="hidden"])',
  'select:not(:disabled)',
  'textarea:not(:disabled)',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

/** The controls inside `root` that Tab stops at, in document order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  // Matched one by one: a selector list's matches are not in document order everywhere.
  return [...root.querySelectorAll<HTMLElement>('*')].filter(
    (element) => element.matches(TABBABLE) && element.tabIndex >= 0 && element.closest('[inert], [hidden]') === null,
  );
}

/**
 * Handles a Tab key press so that the focus stays inside `dialog`: from its last control on to its
 * first, from its first back to its last, and from anywhere outside to its first (or, with Shift, last).
 * Presses between those ends are left to the browser.
 */
export function trapTab(dialog: HTMLElement, event: KeyboardEvent): void {
  const stops = tabStops(dialog);
  const active = dialog.ownerDocument.activeElement;
  const inside = active !== dialog && active instanceof Node && dialog.contains(active);
  const first = stops[0];
  const last = stops[stops.length - 1];
  let target: HTMLElement | undefined;
  if (first === undefined || last === undefined) target = dialog;
  else if (!inside) target = event.shiftKey ? last : first;
  else if (event.shiftKey && active === first) target = last;
  else if (!event.shiftKey && active === last) target = first;
  if (target !== undefined) {
    event.preventDefault();
    target.focus();
  }
}
