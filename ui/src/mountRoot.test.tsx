import { waitFor } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ContentErrorBoundary } from '../shell/ContentErrorBoundary';
import { mountRoot } from './mountRoot';

function Throws(): never {
  throw new TypeError('displayName.trim is not a function');
}

let root: Root | undefined;
let consoleError: ReturnType<typeof vi.spyOn>;

// Rendered as the page renders, outside act(), which would rethrow the uncaught error itself.
beforeEach(() => {
  Reflect.set(globalThis, 'IS_REACT_ACT_ENVIRONMENT', false);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  root?.unmount();
  Reflect.set(globalThis, 'IS_REACT_ACT_ENVIRONMENT', true);
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('mountRoot', () => {
  it.each([
    ['no boundary catches the error: the fallback is drawn in place of the tree', <Throws />, 'Frame with a reload'],
    ['a boundary catches it: the tree stays', <ContentErrorBoundary><Throws /></ContentErrorBoundary>, 'This view could not be shown'],
  ])('%s, and the error is reported', async (_case, app, shown) => {
    const container = document.body.appendChild(document.createElement('div'));

    root = mountRoot(container, app, <p>Frame with a reload</p>);

    await waitFor(() => expect(container.textContent).toContain(shown));
    expect(consoleError).toHaveBeenCalledWith(
      'The interface failed to draw a view',
      expect.objectContaining({ message: 'displayName.trim is not a function' }),
    );
  });

});
