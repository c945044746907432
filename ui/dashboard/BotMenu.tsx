import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { signClass, signedUsd } from '../common/format';
import type { BotSnapshot } from '../common/hostRecords';
import type { Period } from '../common/preferences';
import { STANDARD_EASE } from '../styles/motion';
import { actionMenuTop } from './menuPlacement';
import { statusClass } from './workspaceRules';

export interface BotMenuProps {
  bots: readonly BotSnapshot[];
  activeBot: BotSnapshot;
  period: Period;
  canEdit: boolean;
  signalsEnabled: ReadonlySet<string>;
  onSelect(bot: BotSnapshot): void;
  onEdit(bot: BotSnapshot): void;
  onSignalsChange(botId: string, on: boolean): void;
}

/** The floating list of bots, with a per-bot menu for trade alerts and the editor. */
export function BotMenu({ bots, activeBot, period, canEdit, signalsEnabled, onSelect, onEdit, onSignalsChange }: BotMenuProps) {
  const [actions, setActions] = useState<{ botId: string; top: number } | null>(null);
  const actionBot = actions === null ? null : (bots.find((bot) => bot.id === actions.botId) ?? null);
  const actionMenuRef = useRef<HTMLDivElement>(null);

  // Raised where the row's level would take it past the window's bottom edge.
  useLayoutEffect(() => {
    const menu = actionMenuRef.current;
    const cluster = menu?.offsetParent;
    if (actions === null || menu === null || !(cluster instanceof HTMLElement)) return;
    const clusterTop = cluster.offsetTop + (cluster.offsetParent?.getBoundingClientRect().top ?? 0);
    const top = actionMenuTop(actions.top, menu.offsetHeight, clusterTop, menu.ownerDocument.documentElement.clientHeight);
    if (top !== actions.top) setActions({ ...actions, top });
  }, [actions]);

  const pick = (bot: BotSnapshot, event: MouseEvent<HTMLButtonElement>) => {
    onSelect(bot);
    // Level with the row as the list is scrolled now.
    const row = event.currentTarget;
    setActions({ botId: bot.id, top: row.offsetTop - (row.parentElement?.scrollTop ?? 0) });
  };

  return (
    <m.div
      className="bot-picker-cluster"
      initial={{ opacity: 0, x: -8, scale: 0.98 }}
      animate={{ opacity: 1, x: 0, scale: 1 }}
      exit={{ opacity: 0, x: -8, scale: 0.98 }}
      transition={{ duration: 0.18, ease: 'easeOut' }}
    >
      <div className="bot-picker" role="group" aria-label="Bots">
        <div className="bot-picker__heading">
          <span>Bots</span>
          <span className="bot-picker__period">{period === 'day' ? 'Day P&L' : 'Week P&L'}</span>
        </div>
        {bots.map((bot) => {
          const profit = bot.performance[period].profit;
          const expanded = actions?.botId === bot.id;
          return (
            <button
              key={bot.id}
              type="button"
              className={`bot-picker__row${bot.id === activeBot.id ? ' active' : ''}${expanded ? ' bot-picker__row--open' : ''}`}
              aria-expanded={expanded}
              aria-current={bot.id === activeBot.id ? 'true' : undefined}
              // The menu opens with the focus on the bot on show, so that keys go on from there.
              autoFocus={bot.id === activeBot.id}
              onClick={(event) => pick(bot, event)}
            >
              <span className={`bot-picker-status ${statusClass(bot.status)}`} aria-hidden="true" />
              <span className="bot-picker__names">
                <strong>{bot.name}</strong>
                <span>{bot.strategy}</span>
              </span>
              <span className={`bot-picker__profit ${signClass(profit)}`}>{signedUsd(profit)}</span>
              <svg className="bot-picker__chevron" viewBox="0 0 12 12" aria-hidden="true">
                <path d="m4.5 3 3 3-3 3" />
              </svg>
            </button>
          );
        })}
      </div>
      <AnimatePresence>
        {actions !== null && actionBot !== null && (
          <m.div
            ref={actionMenuRef}
            key="actions"
            className="bot-action-menu"
            role="menu"
            aria-label={`${actionBot.name} actions`}
            style={{ top: actions.top }}
            initial={{ opacity: 0, x: -5, scale: 0.98 }}
            animate={{ opacity: 1, x: 0, scale: 1 }}
            exit={{ opacity: 0, x: -5, scale: 0.98 }}
            transition={{ duration: 0.16, ease: STANDARD_EASE }}
          >
            <SignalsEntry on={signalsEnabled.has(actionBot.id)} onChange={(on) => onSignalsChange(actionBot.id, on)} />
            <button type="button" role="menuitem" className="bot-action" disabled={!canEdit} onClick={() => onEdit(actionBot)}>
              <span className="bot-action__text">
                <strong>Edit bot</strong>
                <span>{canEdit ? 'Capital, limits and risk' : 'View-only account'}</span>
              </span>
              <svg className="bot-action__icon" viewBox="0 0 14 14" fill="none" stroke="currentColor" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
                <path d="M8.9 2.4 11.6 5 5.2 11.4l-3 .6.6-3L8.9 2.4Z" />
                <path d="m7.8 3.5 2.7 2.7" />
              </svg>
            </button>
          </m.div>
        )}
      </AnimatePresence>
    </m.div>
  );
}

function SignalsEntry({ on, onChange }: { on: boolean; onChange(on: boolean): void }) {
  return (
    <button
      type="button"
      role="menuitemcheckbox"
      aria-checked={on}
      autoFocus
      className={`bot-action${on ? ' active' : ''}`}
      onClick={() => onChange(!on)}
    >
      <span className="bot-action__text">
        <strong>Signals</strong>
        <span>Trade alerts on this device</span>
      </span>
      <span className={`switch${on ? ' switch--on' : ''}`} aria-hidden="true">
        <span className="switch__knob" />
      </span>
    </button>
  );
}
