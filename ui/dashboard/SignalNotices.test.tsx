import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { signal } from '../common/testing/fixtures';
import { SignalNotices } from './SignalNotices';

afterEach(cleanup);

const TIME = '2025-03-10T15:00:00Z';
const cards = (container: HTMLElement) =>
  [...container.querySelectorAll('.signal-toast')].map((card) => ({ leaving: card.hasAttribute('inert'), classes: card.className }));

describe('the signal notices', () => {
  it('keeps a dismissed card, inert and hidden from assistive technology, until its exit ends', () => {
    const first = signal('a', TIME, { side: 'BUY' });
    const second = signal('b', TIME, { side: 'SELL' });
    const { container, rerender } = render(<SignalNotices notices={[first, second]} locale="en-US" onDismiss={() => undefined} />);
    expect(screen.getAllByRole('button', { name: 'Dismiss signal' })).toHaveLength(2);

    rerender(<SignalNotices notices={[second]} locale="en-US" onDismiss={() => undefined} />);
    expect(cards(container)).toEqual([
      { leaving: true, classes: 'signal-toast signal-toast--buy signal-toast--leaving' },
      { leaving: false, classes: 'signal-toast signal-toast--sell' },
    ]);
    expect(screen.getAllByRole('button', { name: 'Dismiss signal' })).toHaveLength(1);

    // An animation of something inside the card is not the card's exit.
    fireEvent.animationEnd(container.querySelector('.signal-toast--leaving .signal-toast__mark')!);
    expect(cards(container)).toHaveLength(2);
    fireEvent.animationEnd(container.querySelector('.signal-toast--leaving')!);
    expect(cards(container)).toEqual([{ leaving: false, classes: 'signal-toast signal-toast--sell' }]);
  });

  it('hands the dismissed notice id to its handler', () => {
    const onDismiss = vi.fn();
    render(<SignalNotices notices={[signal(7, TIME)]} locale="en-US" onDismiss={onDismiss} />);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss signal' }));
    expect(onDismiss).toHaveBeenCalledWith(7);
  });
});
