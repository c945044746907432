import { useEffect, useState, useSyncExternalStore } from 'react';
import type { HostBridge } from '../common/hostBridge';
import type { KeyValueStorage } from '../common/preferences';
import { AppUpdater, type UpdateState } from './appUpdater';

/**
 * The page's one updater, created with the component that holds it; the start-up check runs from an
 * effect, and the updater's own guard keeps a second mount of the same component from checking again.
 */
export function useAppUpdater(bridge: HostBridge, storage: () => KeyValueStorage = () => window.localStorage): UpdateState {
  const [updater] = useState(() => new AppUpdater({ bridge, storage: storage() }));
  useEffect(() => {
    void updater.start();
  }, [updater]);
  return useSyncExternalStore(updater.subscribe, updater.getState);
}
