import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FlipValue } from './FlipValue';

afterEach(cleanup);

const lines = (container: HTMLElement) =>
  [...container.querySelectorAll('.flip-value__line')].map((line) => ({
    text: line.textContent,
    leaving: line.classList.contains('flip-value__line--leaving'),
  }));

describe('the rolling number', () => {
  it('rolls the old text out beside the new one and drops it when its roll ends', () => {
    const { container, rerender } = render(<FlipValue text="$10" />);
    expect(lines(container)).toEqual([{ text: '$10', leaving: false }]);

    rerender(<FlipValue text="$12" />);
    expect(lines(container)).toEqual([
      { text: '$10', leaving: true },
      { text: '$12', leaving: false },
    ]);
    // Only the new text is read out.
    expect(container.querySelector('.flip-value__line--leaving')?.getAttribute('aria-hidden')).toBe('true');

    fireEvent.animationEnd(container.querySelector('.flip-value__line--leaving')!);
    expect(lines(container)).toEqual([{ text: '$12', leaving: false }]);
  });

  it('keeps only the latest old text when changes come faster than the roll, and a late end of an earlier roll removes nothing', () => {
    const { container, rerender } = render(<FlipValue text="1" />);
    rerender(<FlipValue text="2" />);
    const firstLeaving = container.querySelector('.flip-value__line--leaving')!;
    rerender(<FlipValue text="3" />);
    expect(lines(container)).toEqual([
      { text: '2', leaving: true },
      { text: '3', leaving: false },
    ]);
    fireEvent.animationEnd(firstLeaving);
    expect(lines(container)).toEqual([
      { text: '2', leaving: true },
      { text: '3', leaving: false },
    ]);
  });

  it('starts a new roll for each new text, also when an earlier text comes back', () => {
    const { container, rerender } = render(<FlipValue text="A" />);
    const first = container.querySelector('.flip-value__line--entering');
    rerender(<FlipValue text="B" />);
    rerender(<FlipValue text="A" />);
    const entering = container.querySelector('.flip-value__line--entering');
    expect(entering?.textContent).toBe('A');
    expect(entering).not.toBe(first);
  });

  it('renders nothing new for the same text', () => {
    const { container, rerender } = render(<FlipValue text="7%" className="positive" />);
    const line = container.querySelector('.flip-value__line');
    rerender(<FlipValue text="7%" className="positive" />);
    expect(container.querySelector('.flip-value__line')).toBe(line);
    expect(lines(container)).toHaveLength(1);
  });
});
