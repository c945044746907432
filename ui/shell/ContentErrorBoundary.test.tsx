import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ContentErrorBoundary } from './ContentErrorBoundary';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ContentErrorBoundary', () => {
  it('shows the error panel in place of a view that throws, and draws the view anew on reload', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let failing = true;
    let mounts = 0;
    function View() {
      if (failing) throw new TypeError("Cannot read properties of undefined (reading 'day')");
      mounts += 1;
      return <p>Bots</p>;
    }
    render(
      <div>
        <header>Mute the noise</header>
        <ContentErrorBoundary>
          <View />
        </ContentErrorBoundary>
      </div>,
    );

    expect(screen.getByRole('alert').textContent).toContain('This view could not be shown');
    expect(screen.getByText('Mute the noise')).toBeTruthy();

    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Reload view' }));

    expect(screen.getByText('Bots')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(mounts).toBe(1);
  });
});
