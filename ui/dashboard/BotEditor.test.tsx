import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BotSettings } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { BotEditor } from './BotEditor';
import { BotMenu } from './BotMenu';

afterEach(cleanup);

function deferred() {
  let settle!: { resolve(): void; reject(failure: unknown): void };
  const promise = new Promise<void>((resolve, reject) => {
    settle = { resolve, reject };
  });
  return { promise, ...settle };
}

function openEditor(onSave: (settings: BotSettings) => Promise<void>, onClose = vi.fn()) {
  render(<BotEditor bot={bot('v2', { name: 'Momentum v2', settings: null })} onClose={onClose} onSave={onSave} />);
  return { onClose, save: () => screen.getByRole('button', { name: /Save changes|Saving…/ }) as HTMLButtonElement };
}

describe('the bot editor', () => {
  it('sends nothing while a check fails, and clears the message at the next submit', async () => {
    const onSave = vi.fn(async () => undefined);
    const { save } = openEditor(onSave);
    fireEvent.change(screen.getByLabelText(/Max loss/), { target: { value: '0' } });
    fireEvent.click(save());
    expect(screen.getByRole('alert').textContent).toBe('Daily limits must be blank or between $1 and $1,000,000.');
    expect(onSave).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText(/Max loss/), { target: { value: '' } });
    await act(async () => fireEvent.click(save()));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(onSave).toHaveBeenCalledWith({ capital: null, maxDailyLoss: null, maxDailyWin: null, riskMultiplier: 1 });
  });

  it('reads the text as typed: grouped thousands are a number, a mistyped limit is refused, not sent as no limit', async () => {
    const onSave = vi.fn(async () => undefined);
    const { save } = openEditor(onSave);
    fireEvent.change(screen.getByLabelText(/Max loss/), { target: { value: '2-5' } });
    fireEvent.click(save());
    expect(screen.getByRole('alert').textContent).toBe('Daily limits must be blank or between $1 and $1,000,000.');
    expect((screen.getByLabelText(/Max loss/) as HTMLInputElement).value).toBe('2-5');
    expect(onSave).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText(/Capital/), { target: { value: '25 000' } });
    fireEvent.change(screen.getByLabelText(/Max loss/), { target: { value: '5,000' } });
    await act(async () => fireEvent.click(save()));
    expect(onSave).toHaveBeenCalledWith({ capital: 25000, maxDailyLoss: 5000, maxDailyWin: null, riskMultiplier: 1 });
  });

  it.each([
    ['a text', 'Max daily loss cannot exceed capital', 'Max daily loss cannot exceed capital'],
    ['an error', new Error('Could not save bot settings: timed out'), 'Could not save bot settings: timed out'],
  ])('keeps the values and shows a refusal given as %s, ready to try again', async (_case, failure, text) => {
    const pending = deferred();
    const { save } = openEditor(() => pending.promise);
    fireEvent.change(screen.getByLabelText(/Capital/), { target: { value: '2000' } });
    fireEvent.click(save());
    expect(save().textContent).toBe('Saving…');
    expect(save().disabled).toBe(true);

    await act(async () => pending.reject(failure));
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(save().disabled).toBe(false);
    expect((screen.getByLabelText(/Capital/) as HTMLInputElement).value).toBe('2000');
  });

  it('stays saving after a success, for the shell to close it', async () => {
    const pending = deferred();
    const { save } = openEditor(() => pending.promise);
    fireEvent.click(save());
    await act(async () => pending.resolve());
    expect(save().textContent).toBe('Saving…');
  });

  it('closes on Cancel, on ×, and on a press on the backdrop, not inside the dialog', () => {
    const { onClose } = openEditor(async () => undefined);
    fireEvent.pointerDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(document.querySelector('.bot-editor-backdrop')!);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close bot editor' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('takes the focus, keeps Tab inside, closes on Escape from anywhere and gives the focus back', () => {
    const onClose = vi.fn();
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const view = render(<BotEditor bot={bot('v2', { name: 'Momentum v2', settings: null })} onClose={onClose} onSave={async () => undefined} />);
    const focused = () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent;
    expect(document.activeElement).toBe(screen.getByLabelText(/Capital/));

    const save = screen.getByRole('button', { name: 'Save changes' });
    save.focus();
    fireEvent.keyDown(save, { key: 'Tab' });
    expect(focused()).toBe('Close bot editor');
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(focused()).toBe('Save changes');
    // Between the ends the browser moves the focus itself.
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    cancel.focus();
    expect(fireEvent.keyDown(cancel, { key: 'Tab' })).toBe(true);

    // A press on the dialog's text leaves the focus outside any control; Tab brings it back in.
    opener.focus();
    fireEvent.keyDown(opener, { key: 'Tab' });
    expect(focused()).toBe('Close bot editor');
    opener.focus();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);

    screen.getByLabelText(/Capital/).focus();
    view.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it('gives the focus to the given fallback when its opener has gone', () => {
    const fallback = document.body.appendChild(document.createElement('button'));
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const view = render(<BotEditor bot={bot('v2')} onClose={() => undefined} onSave={async () => undefined} returnFocus={() => fallback} />);
    opener.remove();
    view.unmount();
    expect(document.activeElement).toBe(fallback);
    fallback.remove();
  });

  it('labels the multiplier as the slider moves', () => {
    openEditor(async () => undefined);
    fireEvent.change(screen.getByLabelText('Position risk multiplier'), { target: { value: '0.8' } });
    expect(document.querySelector('.risk-box__value')?.textContent).toBe('Conservative · 0.8×');
  });
});

describe('the bot menu', () => {
  const bots = [bot('m1', { name: 'Mean Revert' }), bot('v2', { name: 'Momentum v2' })];

  function openMenu(canEdit: boolean, signalsEnabled = new Set<string>()) {
    const actions = { onSelect: vi.fn(), onEdit: vi.fn(), onSignalsChange: vi.fn() };
    render(<BotMenu bots={bots} activeBot={bots[1]!} period="day" canEdit={canEdit} signalsEnabled={signalsEnabled} {...actions} />);
    return actions;
  }

  it('selects a row and opens its actions; the switch asks for the opposite state', () => {
    const actions = openMenu(true, new Set(['m1']));
    fireEvent.click(screen.getByRole('button', { name: /Mean Revert/ }));
    expect(actions.onSelect).toHaveBeenCalledWith(bots[0]);
    expect(screen.getByRole('button', { name: /Mean Revert/ }).getAttribute('aria-expanded')).toBe('true');
    const signals = screen.getByRole('menuitemcheckbox', { name: /Signals/ });
    expect(signals.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(signals);
    expect(actions.onSignalsChange).toHaveBeenCalledWith('m1', false);
    fireEvent.click(screen.getByRole('menuitem', { name: /Edit bot/ }));
    expect(actions.onEdit).toHaveBeenCalledWith(bots[0]);
  });

  it('a viewer gets a disabled "Edit bot" over "View-only account" and can still switch alerts', () => {
    const actions = openMenu(false);
    fireEvent.click(screen.getByRole('button', { name: /Momentum v2/ }));
    const edit = screen.getByRole('menuitem', { name: /Edit bot/ }) as HTMLButtonElement;
    expect(edit.disabled).toBe(true);
    expect(edit.textContent).toContain('View-only account');
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: /Signals/ }));
    expect(actions.onSignalsChange).toHaveBeenCalledWith('v2', true);
  });
});
