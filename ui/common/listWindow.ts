/** What a scrolling list of equally tall rows shows: the rows on screen and a margin around them. */
export interface ListView {
  count: number;
  /** Height of one row in pixels; 0 while no row has been measured. */
  rowHeight: number;
  scrollTop: number;
  /** Height of the list's scrolling box in pixels; 0 while it has not been measured. */
  viewportHeight: number;
  /** Rows rendered beyond each edge of the screen, so that a keyboard step or a short scroll finds its row. */
  overscan: number;
  /** A row that stays rendered wherever the list is scrolled (the one holding the focus), or null. */
  keep: number | null;
}

/** Rows `start` to `end` (exclusive) are rendered; `before` and `after` are the heights left for the others. */
export interface ListWindow {
  start: number;
  end: number;
  before: number;
  after: number;
}

/** Rows rendered before the list has been measured: enough to fill a tall list and measure one. */
export const UNMEASURED_ROWS = 30;

export function listWindow({ count, rowHeight, scrollTop, viewportHeight, overscan, keep }: ListView): ListWindow {
  let start: number;
  let end: number;
  if (rowHeight <= 0 || viewportHeight <= 0) {
    start = 0;
    end = Math.min(count, UNMEASURED_ROWS);
  } else {
    // The box cannot stay scrolled past the end of a list that shrank: it will show the last rows.
    const top = Math.min(Math.max(0, scrollTop), Math.max(0, count * rowHeight - viewportHeight));
    start = Math.max(0, Math.floor(top / rowHeight) - overscan);
    end = Math.min(count, Math.ceil((top + viewportHeight) / rowHeight) + overscan);
  }
  if (keep !== null && keep >= 0 && keep < count) {
    start = Math.min(start, keep);
    end = Math.max(end, keep + 1);
  }
  const height = Math.max(0, rowHeight);
  return { start, end, before: start * height, after: (count - end) * height };
}
