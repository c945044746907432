import type { ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

function reportRenderError(error: unknown): void {
  console.error('The interface failed to draw a view', error);
}

/**
 * Renders `app` into `container`. An error that a boundary catches is reported; one that no boundary
 * catches, which unmounts the whole tree, is reported and `fallback` is drawn in its place, once.
 */
export function mountRoot(container: Element, app: ReactNode, fallback: ReactNode): Root {
  let fellBack = false;
  const root = createRoot(container, {
    onCaughtError: reportRenderError,
    onUncaughtError: (error) => {
      reportRenderError(error);
      if (!fellBack) {
        fellBack = true;
        root.render(fallback);
      }
    },
  });
  root.render(app);
  return root;
}
