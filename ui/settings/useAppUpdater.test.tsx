import { act, cleanup, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, expect, it } from 'vitest';
import type { KeyValueStorage } from '../common/preferences';
import { PendingHost, settled } from '../common/testing/pendingHost';
import { useAppUpdater } from './useAppUpdater';

afterEach(cleanup);

const storage: KeyValueStorage = { getItem: () => null, setItem: () => undefined };

it('checks once under a development double mount and shows what the check found', async () => {
  const host = new PendingHost();
  function Probe() {
    const updater = useAppUpdater(host.bridge(), () => storage);
    return <output>{updater.message}</output>;
  }
  const { container } = render(
    <StrictMode>
      <Probe />
    </StrictMode>,
  );
  await act(settled);
  expect(host.callsOf('app:version')).toHaveLength(1);

  await act(async () => {
    host.last('app:version').resolve('0.2.8');
    await settled();
  });
  await act(async () => {
    host.last('updater:check').resolve(null);
    await settled();
  });

  expect(host.callsOf('updater:check')).toHaveLength(1);
  expect(container.textContent).toBe('Version 0.2.8 is up to date');
});
