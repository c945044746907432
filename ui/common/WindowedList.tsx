import { Fragment, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode, type UIEvent } from 'react';
import { listWindow, type ListView } from './listWindow';

const OVERSCAN = 8;

type Measures = Pick<ListView, 'rowHeight' | 'viewportHeight' | 'scrollTop'>;

export interface WindowedListProps<T> {
  /** The scrolling box's class. */
  className: string;
  items: readonly T[];
  itemKey(item: T, index: number): string;
  /** One row: a single element, as tall as every other row. */
  renderItem(item: T): ReactNode;
  /** Shown in the box instead of rows when there are no items. */
  empty: ReactNode;
}

/**
 * A scrolling list that renders only the rows on screen and a few around them, with the room of the
 * others left above and below, so that a long list costs what a short one does. The row holding the
 * focus stays rendered while the list scrolls away from it.
 */
export function WindowedList<T>({ className, items, itemKey, renderItem, empty }: WindowedListProps<T>) {
  const boxRef = useRef<HTMLDivElement>(null);
  const rowsRef = useRef<HTMLDivElement>(null);
  const [measures, setMeasures] = useState<Measures>({ rowHeight: 0, viewportHeight: 0, scrollTop: 0 });
  // The focused row's item: found again by identity when rows are added or removed before it.
  const [focused, setFocused] = useState<T | null>(null);
  const kept = focused === null ? -1 : items.indexOf(focused);
  const base = { count: items.length, overscan: OVERSCAN, keep: kept < 0 ? null : kept };
  const shown = listWindow({ ...base, ...measures });

  // The box's height and a row's: again whenever the box is resized (the window, or its text size),
  // and when the first row appears in a list that was empty.
  useLayoutEffect(() => {
    const box = boxRef.current;
    const rows = rowsRef.current;
    if (box === null || rows === null) return;
    const measure = () => {
      // Layout heights: a box that is being scaled in (a dialog's entrance) has its final height already.
      const row = rows.firstElementChild;
      const rowHeight = row instanceof HTMLElement ? row.offsetHeight : 0;
      const viewportHeight = box.clientHeight;
      setMeasures((previous) =>
        previous.rowHeight === rowHeight && previous.viewportHeight === viewportHeight
          ? previous
          : { rowHeight, viewportHeight, scrollTop: box.scrollTop },
      );
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, [items.length > 0]);

  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    const scrollTop = event.currentTarget.scrollTop;
    // A scroll within the rendered rows renders nothing again.
    setMeasures((previous) => {
      const next = { ...previous, scrollTop };
      const [before, after] = [listWindow({ ...base, ...previous }), listWindow({ ...base, ...next })];
      return before.start === after.start && before.end === after.end ? previous : next;
    });
  };

  const itemAt = (target: EventTarget | null): T | null => {
    const rows = rowsRef.current;
    if (rows === null || !(target instanceof Node)) return null;
    let row: Node | null = target;
    while (row !== null && row.parentNode !== rows) row = row.parentNode;
    const index = row === null ? -1 : Array.prototype.indexOf.call(rows.children, row);
    return index < 0 ? null : (items[shown.start + index] ?? null);
  };
  const onFocus = (event: FocusEvent) => setFocused(() => itemAt(event.target));
  const onBlur = (event: FocusEvent) => {
    if (itemAt(event.relatedTarget) === null) setFocused(null);
  };

  return (
    <div ref={boxRef} className={className} onScroll={onScroll} onFocus={onFocus} onBlur={onBlur}>
      {items.length === 0 && empty}
      <div ref={rowsRef} style={{ paddingTop: shown.before, paddingBottom: shown.after }}>
        {items.slice(shown.start, shown.end).map((item, offset) => (
          <Fragment key={itemKey(item, shown.start + offset)}>{renderItem(item)}</Fragment>
        ))}
      </div>
    </div>
  );
}
