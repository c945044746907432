import { vi } from 'vitest';

/** Replaces jsdom's missing ResizeObserver with one that never reports; undone by `vi.unstubAllGlobals()`. */
export function stubStillResizeObserver(): void {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      disconnect() {}
    },
  );
}
