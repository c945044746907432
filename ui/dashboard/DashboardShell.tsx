import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent, type PointerEvent } from 'react';
import type { HostBridge } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { fontAdjust } from '../common/preferences';
import type { UpdateState } from '../settings/appUpdater';
import { SettingsView } from '../settings/SettingsView';
import { EXIT_EASE, STANDARD_EASE } from '../styles/motion';
import '../styles/dashboard.css';
import { BotEditor } from './BotEditor';
import { BotMenu } from './BotMenu';
import { BotWorkspace } from './BotWorkspace';
import { DashboardStore, type DashboardState } from './dashboardStore';
import { pageDashboardServices, type DashboardServices } from './dashboardServices';
import { LoadingView } from './LoadingView';
import { ProfileMenu } from './ProfileMenu';
import { Rail } from './Rail';
import { KalshiPlaceholder } from './SectionPlaceholders';
import { botWithId, displayUser, selectedBot, snapshotBots } from './shellRules';
import { SignalNotices } from './SignalNotices';
import { listenForShortcuts, WorkspaceShortcutRelay } from './shortcutListener';
import { isWorkspaceShortcut } from './shortcuts';
import { ShortcutSheet } from './ShortcutSheet';

export interface DashboardShellProps {
  user: AuthUser;
  bridge: HostBridge;
  /** The app updater's state, handed to the settings view unchanged. */
  updater: UpdateState;
  onSignOut: () => void;
  /** The page's storage, timers, clock and sound; tests hand in their own. */
  services?: DashboardServices;
}

/** Elements whose own clicks open and close the bot menu, and the menu itself. */
const KEEPS_BOT_MENU = '.bot-picker-cluster, .rail-item--bots, .bot-identity';

/** The signed-in screen that fills the expanded window. */
export function DashboardShell({ user, bridge, updater, onSignOut, services: given }: DashboardShellProps) {
  const [services] = useState(() => given ?? pageDashboardServices());
  const [store] = useState(() => new DashboardStore({ bridge, user, ...services }));
  const state = useSyncExternalStore(store.subscribe, store.getState);
  const [workspaceShortcuts] = useState(() => new WorkspaceShortcutRelay());

  useEffect(() => {
    store.start();
    return () => store.stop();
  }, [store]);

  useEffect(
    () =>
      listenForShortcuts(services.keyboard, (action) => {
        if (!isWorkspaceShortcut(action)) store.runShortcut(action);
        else if (store.getState().section === 'bots') workspaceShortcuts.run(action);
      }),
    [services, store, workspaceShortcuts],
  );

  const bots = snapshotBots(state.snapshot);
  const bot = selectedBot(bots, state.selectedBotId);
  const editorBot = botWithId(bots, state.editorBotId);
  const shownUser = displayUser(user, state.profile);
  const signalsEnabled = useMemo(() => new Set(state.signalBots), [state.signalBots]);

  const closeMenusOutside = (event: PointerEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    store.pointerDown({ keepsBotMenu: target.closest(KEEPS_BOT_MENU) !== null, insideProfile: target.closest('.profile-shell') !== null });
  };

  const shellRef = useRef<HTMLDivElement>(null);
  // The workspace's bot name opens the bot menu where it is shown; the rail's bots button otherwise.
  const botMenuOpener = () =>
    ['.bot-identity', '.rail-item--bots'].map((selector) => shellRef.current?.querySelector<HTMLElement>(selector) ?? null).find((element) => element !== null) ??
    null;

  // Escape closes an open menu and hands the focus back to what opens it.
  const closeMenusOnEscape = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Escape' || !(state.botMenuOpen || state.profileMenuOpen)) return;
    const opener = state.profileMenuOpen ? shellRef.current?.querySelector<HTMLElement>('.profile-avatar') : botMenuOpener();
    store.pointerDown({ keepsBotMenu: false, insideProfile: false });
    opener?.focus();
  };

  return (
    <m.div
      ref={shellRef}
      className="dashboard-shell"
      style={{ ['--dashboard-font-adjust' as string]: fontAdjust(state.textSize) }}
      initial={{ opacity: 0, filter: 'blur(5px)' }}
      // Ends without a filter: a filter would make this the containing block of fixed menus and notices.
      animate={{ opacity: 1, filter: 'blur(0px)', transitionEnd: { filter: 'none' } }}
      exit={{ opacity: 0, filter: 'blur(6px)', transition: { duration: 0.4, ease: EXIT_EASE } }}
      transition={{ duration: 0.55, ease: STANDARD_EASE }}
      onPointerDownCapture={closeMenusOutside}
      onKeyDown={closeMenusOnEscape}
    >
      <Rail section={state.section} onPress={store.pressRail} />
      <div className="dashboard-content">
        <AnimatePresence mode="wait">{content({ state, store, bridge, services, user, updater, workspaceShortcuts })}</AnimatePresence>
        <AnimatePresence>
          {state.error !== null && state.snapshot !== null && (
            <m.div
              key="warning"
              className="connection-warning"
              role="status"
              initial={{ opacity: 0, y: -4 }}
              animate={{ opacity: 1, y: 0 }}
              exit={{ opacity: 0, y: -4 }}
              transition={{ duration: 0.2 }}
            >
              Live refresh failed · retrying automatically
            </m.div>
          )}
        </AnimatePresence>
      </div>
      <AnimatePresence>
        {state.section === 'bots' && state.botMenuOpen && bot !== null && (
          <BotMenu
            key="bot-menu"
            bots={bots}
            activeBot={bot}
            period={state.period}
            canEdit={store.canControl}
            signalsEnabled={signalsEnabled}
            onSelect={(picked) => store.selectBot(picked.id)}
            onEdit={(picked) => store.editBot(picked.id)}
            onSignalsChange={store.setSignals}
          />
        )}
      </AnimatePresence>
      <AnimatePresence>
        {editorBot !== null && (
          // The bot menu that opened the editor has gone by the time it closes: the focus goes to its opener.
          <BotEditor key={editorBot.id} bot={editorBot} onClose={store.closeEditor} onSave={store.saveSettings} returnFocus={botMenuOpener} />
        )}
      </AnimatePresence>
      <AnimatePresence>{state.shortcutSheetOpen && <ShortcutSheet key="shortcuts" onClose={store.closeShortcutSheet} />}</AnimatePresence>
      <ProfileMenu open={state.profileMenuOpen} user={shownUser} picture={state.picture} onOpen={store.toggleProfileMenu} onSignOut={onSignOut} />
      <SignalNotices notices={state.notices} locale={services.locale} onDismiss={store.dismissNotice} />
    </m.div>
  );
}

interface ContentSources {
  state: DashboardState;
  store: DashboardStore;
  bridge: HostBridge;
  services: DashboardServices;
  user: AuthUser;
  updater: UpdateState;
  workspaceShortcuts: WorkspaceShortcutRelay;
}

/** The one content view the state calls for, keyed so that a leaving view finishes its exit first. */
function content({ state, store, bridge, services, user, updater, workspaceShortcuts }: ContentSources) {
  if (state.section === 'kalshi') return <KalshiPlaceholder key="kalshi" />;
  if (state.section === 'settings') {
    return (
      <SettingsView
        key="settings"
        bots={snapshotBots(state.snapshot)}
        user={displayUser(user, state.profile)}
        profileDescription={state.profile.description}
        onProfileSave={store.saveProfile}
        picture={state.picture}
        onPictureChange={store.setPicture}
        pictureFromFile={services.pictureFromFile}
        textSize={state.textSize}
        onTextSizeChange={store.setTextSize}
        chartPreferences={state.chartPreferences}
        onChartPreferencesChange={store.setChartPreferences}
        updater={updater}
        bridge={bridge}
        storage={services.storage}
      />
    );
  }
  const bot = selectedBot(snapshotBots(state.snapshot), state.selectedBotId);
  if (bot === null) return <LoadingView key="loading" error={state.error} onRetry={() => void store.refreshSnapshot()} />;
  return (
    <BotWorkspace
      key={`bot-${bot.id}`}
      bot={bot}
      canControl={store.canControl}
      chartPreferences={state.chartPreferences}
      marketDate={state.snapshot?.marketDate ?? ''}
      period={state.period}
      bridge={bridge}
      timers={services.timers}
      now={services.now}
      shortcuts={workspaceShortcuts}
      onOpenBots={store.toggleBotMenu}
      onPeriodChange={store.setPeriod}
      onRiskBoxesChange={store.setRiskBoxes}
      onStatusChange={store.setRunning}
    />
  );
}
