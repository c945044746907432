import { describe, expect, it } from 'vitest';
import { listWindow, UNMEASURED_ROWS, type ListView } from './listWindow';

// 500 rows of 50 px in a 400 px box: eight rows on screen at a time.
const view = (changes: Partial<ListView>): ListView => ({
  count: 500,
  rowHeight: 50,
  scrollTop: 0,
  viewportHeight: 400,
  overscan: 4,
  keep: null,
  ...changes,
});

describe('the rows a scrolling list renders', () => {
  it.each<[string, Partial<ListView>, [number, number]]>([
    ['at the top', {}, [0, 12]],
    ['scrolled by whole rows', { scrollTop: 1000 }, [16, 32]],
    ['scrolled to the middle of a row', { scrollTop: 1025 }, [16, 33]],
    ['scrolled to the end', { scrollTop: 24_600 }, [488, 500]],
    ['bounced above the top', { scrollTop: -30 }, [0, 12]],
    ['shorter than its box', { count: 5 }, [0, 5]],
    ['empty', { count: 0 }, [0, 0]],
    ['shrunk under a box scrolled past its end', { count: 100, scrollTop: 24_600 }, [88, 100]],
    ['with the focused row far above', { scrollTop: 1000, keep: 2 }, [2, 32]],
    ['with the focused row far below', { keep: 300 }, [0, 301]],
    ['with a focused row that is gone', { keep: 700 }, [0, 12]],
    ['not measured yet', { rowHeight: 0, viewportHeight: 0, scrollTop: 1000 }, [0, UNMEASURED_ROWS]],
    ['in a box not laid out', { viewportHeight: 0 }, [0, UNMEASURED_ROWS]],
  ])('%s', (_case, changes, [start, end]) => {
    const shown = listWindow(view(changes));
    expect([shown.start, shown.end]).toEqual([start, end]);
  });

  it('leaves the room of the rows it does not render, so that the scroll height stays the whole list', () => {
    const shown = listWindow(view({ scrollTop: 1000 }));
    expect(shown.before).toBe(16 * 50);
    expect(shown.after).toBe((500 - 32) * 50);
    expect(shown.before + (shown.end - shown.start) * 50 + shown.after).toBe(500 * 50);
    const unmeasured = listWindow(view({ rowHeight: 0 }));
    expect([unmeasured.before, unmeasured.after]).toEqual([0, 0]);
  });
});
